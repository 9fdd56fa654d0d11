/* A plug-in whose openDialog brings the whole process down, as a faulty
 * plug-in would: it calls abort(). */
#include <stdlib.h>

#include "quorvane_plugin.h"

static int open_dialog(void* context, void* object, unsigned argc, MMValue* argv,
                       MMValue* result) {
    (void)context, (void)object, (void)argc, (void)argv, (void)result;
    abort();
}

ZD_PLUGIN_EXPORT int MM_InitWrapper(MMEnvTable* table, unsigned size) {
    (void)size;
    MMRegisterFunction register_function =
        (MMRegisterFunction)table->slot[ZD_ENV_REGISTER_FUNCTION];
    register_function(NULL, ZD_OPEN_DIALOG_NAME, open_dialog, 0);
    return 1;
}
