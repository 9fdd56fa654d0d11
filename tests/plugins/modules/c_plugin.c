/* A plug-in in plain C: reports what it finds in the environment table and
 * the host object to the file named by QUORVANE_TEST_PLUGIN_LOG, asks for a
 * pane of its own, rewrites the page with CR LF and CR breaks, sets a
 * selection and asks to be unloaded. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quorvane_plugin.h"

/* States the plug-in API level this module needs; broken kind 5 states one above the studio's own. */
ZD_PLUGIN_REQUIRES_API(3);

/* Saved at init because openDialog receives no table. */
static MMEvaluateExpression evaluate;

static FILE* open_log(void) {
    const char* path = getenv("QUORVANE_TEST_PLUGIN_LOG");
    /* Opened for appending, so lines from init and from each dialog run accumulate. It gives NULL
       when the variable is unset, and open_dialog then returns 0. */
    return path ? fopen(path, "a") : NULL;
}

/* Registered first and then replaced under the same name, so this function should never be
   reached. */
static int replaced_open_dialog(void* context, void* object, unsigned argc, MMValue* argv,
                                MMValue* result) {
    (void)context, (void)object, (void)argc, (void)argv, (void)result;
    return 0;
}

static int open_dialog(void* context, void* object, unsigned argc, MMValue* argv,
                       MMValue* result) {
    (void)context, (void)object, (void)argc, (void)argv;
    FILE* log = open_log();
    if (!log) return 0;
    /* other starts at the sentinel 7, so the log can show that the lowercase name left it
       untouched. */
    MMValue name = 0, host_value = 0, other = ZD_INT_TO_VALUE(7);
    evaluate(NULL, NULL, "ZDHostName", 0, NULL, 0, &name);
    evaluate(NULL, NULL, "ZDHost", 0, NULL, 0, &host_value);
    evaluate(NULL, NULL, "zdhost", 0, NULL, 0, &other);
    IHost* host = (IHost*)host_value;
    IHostContainers* containers = host->vtbl->GetContainers(host);
    /* Logged before it is set, recording the value the host passes in; the catalogue test expects
       1. */
    fprintf(log, "c: initial=%ld\n", (long)*result);
    fprintf(log, "c: hostname=%s\n", (const char*)name);
    fprintf(log, "c: host=%p\n", (void*)host);
    fprintf(log, "c: other-case untouched=%d\n", other == ZD_INT_TO_VALUE(7));
    fprintf(log, "c: versions=%d,%d\n", host->vtbl->GetVersion(host),
            containers->vtbl->GetVersion(containers));
    /* Named panes exist only from containers version 2. Asking twice for "Menu Colours" checks
       that the same pane comes back. */
    if (containers->vtbl->GetVersion(containers) >= 2) {
        void* pane = containers->vtbl->GetNamedPane(containers, "Menu Colours");
        fprintf(log, "c: named pane=%d same=%d\n", pane != NULL,
                pane == containers->vtbl->GetNamedPane(containers, "Menu Colours"));
    }
    fprintf(log, "c: product=%s\n", host->vtbl->GetProductCode(host));
    fprintf(log, "c: text length=%zu\n", strlen(host->vtbl->GetPageText(host)));
    /* CR LF, lone CR and LF breaks are mixed on purpose in the text given to the host. */
    host->vtbl->SetPageText(host, "<p>one</p>\r\n<p>two</p>\r<p>three</p>\n");
    host->vtbl->SetSelection(host, 5, 2);
    int start = -1, end = -1;
    /* Reads the selection back after setting start 5 and length-or-end 2, so the log shows how the
       host stored it. */
    host->vtbl->GetSelection(host, &start, &end);
    fprintf(log, "c: selection=%d,%d\n", start, end);
    fclose(log);
    *result = ZD_INT_TO_VALUE(0);
    return 1;
}

ZD_PLUGIN_EXPORT int MM_InitWrapper(MMEnvTable* table, unsigned size) {
    FILE* log = open_log();
    int unexpected = 0;
    /* Counts slots whose presence disagrees with the expectation: only the four named slots should
       be filled, so both a missing and an extra slot add one. */
    for (int i = 0; i < ZD_ENV_SLOT_COUNT; ++i) {
        const int named = i == ZD_ENV_REGISTER_FUNCTION || i == ZD_ENV_VALUE_TO_TEXT ||
                          i == ZD_ENV_VALUE_TO_OBJECT || i == ZD_ENV_EVALUATE_EXPRESSION;
        if ((table->slot[i] != NULL) != named) ++unexpected;
    }
    if (log) {
        fprintf(log, "c: size=%u unexpected slots=%d\n", size, unexpected);
        fclose(log);
    }
    evaluate = (MMEvaluateExpression)table->slot[ZD_ENV_EVALUATE_EXPRESSION];
    MMRegisterFunction register_function =
        (MMRegisterFunction)table->slot[ZD_ENV_REGISTER_FUNCTION];
    /* The later registration of a name wins. */
    register_function(NULL, ZD_OPEN_DIALOG_NAME, replaced_open_dialog, 0);
    register_function(NULL, ZD_OPEN_DIALOG_NAME, open_dialog, 0);
    return 1;
}
