/*
 * Hands the editors' Find a callback instead of fixed limits, so each call reads the settings
 * object current at that moment.
 */
#include "app/M_AppHooks.h"

#include "core/Pref_Pattwick.h"
#include "dialogs/M_EditorDialogs.h"
#include "editors/EF_Searchable.h"

namespace M_AppHooks
{

void Install()
{
    M_EditorDialogs::Install();
    EF_Searchable::SetFindLimitsSource([] {
        EF_Searchable::FindLimits limits;
        // With no settings object, the limits keep their default-constructed values.
        if (Pref_Pattwick *prefs = Pref_Pattwick::Current()) {
            limits.recursion = prefs->RecursionLimit();
            limits.backtracking = prefs->BacktrackingLimit();
        }
        return limits;
    });
}

void Remove()
{
    EF_Searchable::SetFindLimitsSource({});
    M_EditorDialogs::Remove();
}

} // namespace M_AppHooks
