/* Plug-ins that fail in one way each, chosen by BROKEN_KIND:
 * 1: exports no MM_InitWrapper; 2: registers no openDialog (only a name that
 * differs in letter case); 3: its openDialog fails (returns 0); 4: states an
 * ABI other than the studio's; 5: needs a newer plug-in API than the studio's. */
#include <stddef.h>

#include "quorvane_plugin.h"

#if BROKEN_KIND == 4
ZD_PLUGIN_EXPORT int ZD_PluginAbiVersion(void) { return ZD_PLUGIN_ABI_VERSION + 1; }
#endif

#if BROKEN_KIND == 5
ZD_PLUGIN_REQUIRES_API(ZD_PLUGIN_API_VERSION + 1);
#endif

#if BROKEN_KIND == 1
ZD_PLUGIN_EXPORT int not_the_entry_point(void) { return 0; }
#else
static int open_dialog(void* context, void* object, unsigned argc, MMValue* argv,
                       MMValue* result) {
    (void)context, (void)object, (void)argc, (void)argv, (void)result;
    return 0;
}

ZD_PLUGIN_EXPORT int MM_InitWrapper(MMEnvTable* table, unsigned size) {
    (void)size;
    MMRegisterFunction register_function =
        (MMRegisterFunction)table->slot[ZD_ENV_REGISTER_FUNCTION];
    register_function(NULL, BROKEN_KIND == 2 ? "OpenDialog" : ZD_OPEN_DIALOG_NAME, open_dialog, 0);
    return 1;
}
#endif
