/* A plug-in whose openDialog goes wrong as a faulty plug-in would, chosen by
 * FAULT_KIND: 1 calls abort(), 2 writes through a null pointer, 3 never
 * returns. */
#include <stdlib.h>

#include "quorvane_plugin.h"

static int open_dialog(void* context, void* object, unsigned argc, MMValue* argv,
                       MMValue* result) {
    (void)context, (void)object, (void)argc, (void)argv, (void)result;
#if FAULT_KIND == 1
    abort();
#elif FAULT_KIND == 2
    *(volatile int*)NULL = 1;
    return 1;
#else
    for (volatile int forever = 1; forever;) {
    }
    return 1;
#endif
}

ZD_PLUGIN_EXPORT int MM_InitWrapper(MMEnvTable* table, unsigned size) {
    (void)size;
    MMRegisterFunction register_function =
        (MMRegisterFunction)table->slot[ZD_ENV_REGISTER_FUNCTION];
    register_function(NULL, ZD_OPEN_DIALOG_NAME, open_dialog, 0);
    return 1;
}
