#pragma once

#include <QByteArray>

// Bounds on XML input checked before libxml2 sees it. The parser compares the attributes of a
// tag with each other, and looks a prefix up through every namespace declared around it, so one
// tag with many thousands of attributes, or many thousands of declarations, keep it busy for
// minutes.
namespace M_XMLLimits
{

// No element this program reads needs more; namespace declarations count as attributes.
constexpr int kMostAttributesPerTag = 64;
// In the whole text; the documents of this program declare none.
constexpr int kMostNamespaceDeclarations = 64;

// Whether no tag of the XML text has more than kMostAttributesPerTag attributes and the text
// declares at most kMostNamespaceDeclarations namespaces. One linear scan
// of the markup, read in the encoding the parser detects from the first bytes (UTF-8 and other
// ASCII-based ones, UTF-16, UCS-4, EBCDIC); comments, CDATA sections and processing instructions
// are skipped. Text that is not XML may pass: the parser refuses it.
bool WithinLimits(const QByteArray &xml);

} // namespace M_XMLLimits
