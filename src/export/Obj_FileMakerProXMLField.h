#pragma once

#include <QString>
#include <QtGlobal>

// One field definition of an FMPXMLRESULT document. Every field gets an identifier unique among all
// fields made while the program runs; records key their values by it, so two fields of the same
// name keep separate values.
class Obj_FileMakerProXMLField
{
public:
    enum class FieldType : qint64 { Text = 0, Date = 1, Number = 2, Time = 3, Timestamp = 4 };

    // Stores the values unchanged (an empty name or a type outside the enumeration included) and
    // draws the next identifier.
    Obj_FileMakerProXMLField(const QString &name, FieldType type, bool emptyOK);

    QString Name;
    bool EmptyOK = true;
    FieldType Type = FieldType::Text;

    qint64 UID() const { return zUID; }
    // "Text", "Date", "Number", "Time" or "Timestamp"; "" for any other type value.
    QString TypeString() const;
    // "YES" or "NO".
    QString EmptyOKString() const;

protected:
    // The identifier before the increment; only the constructor calls it.
    static qint64 pNextUID();
    static qint64 zNextUID;

private:
    qint64 zUID = 0;
};
