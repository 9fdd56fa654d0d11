/* Puts a greeting at the start of the page, then asks to be unloaded. */
#include <stdlib.h>
#include <string.h>

#include <quorvane/quorvane_plugin.h>

static MMEvaluateExpression evaluate;

static int open_dialog(void* context, void* object, unsigned argc, MMValue* argv, MMValue* result) {
    (void)context, (void)object, (void)argc, (void)argv;
    MMValue value = 0;
    evaluate(NULL, NULL, "ZDHost", 0, NULL, 0, &value);
    IHost* host = (IHost*)value;
    const char* page = host->vtbl->GetPageText(host); /* owned by the studio */
    const char greeting[] = "<!-- hello -->\n";
    char* text = malloc(strlen(greeting) + strlen(page) + 1);
    if (!text) return 0;
    strcpy(text, greeting);
    strcat(text, page);
    host->vtbl->SetPageText(host, text); /* copied by the studio */
    free(text);
    *result = ZD_INT_TO_VALUE(0); /* 0: unload me now; -1: stay loaded */
    return 1;
}

ZD_PLUGIN_DECLARE_ABI()

ZD_PLUGIN_EXPORT int MM_InitWrapper(MMEnvTable* table, unsigned size) {
    (void)size;
    evaluate = (MMEvaluateExpression)table->slot[ZD_ENV_EVALUATE_EXPRESSION];
    MMRegisterFunction register_function = (MMRegisterFunction)table->slot[ZD_ENV_REGISTER_FUNCTION];
    register_function(NULL, ZD_OPEN_DIALOG_NAME, open_dialog, 0);
    return 1;
}
