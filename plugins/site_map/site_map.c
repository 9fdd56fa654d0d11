/* Site Map: inserts a nested list of the current site's pages at the caret,
 * between marker comments, and replaces that list when run again. It keeps no
 * window and asks to be unloaded when it is done. */
#include <stdlib.h>
#include <string.h>

#include "quorvane_plugin.h"
#include "site_map_list.h"
#include "site_map_scan.h"

static MMEvaluateExpression evaluate;

/* "../" once for each folder between the site root and the page, so that the
 * list's root-relative paths work from the page; empty when the page does not
 * lie inside the site. NULL when out of memory. */
static char* link_prefix(const char* root, const char* page) {
    const size_t root_length = strlen(root);
    size_t depth = 0;
    if (root_length && strncmp(page, root, root_length) == 0 &&
        (root[root_length - 1] == '/' || page[root_length] == '/')) {
        for (const char* at = page + root_length + (root[root_length - 1] != '/'); *at; ++at)
            depth += *at == '/';
    }
    char* prefix = malloc(depth * 3 + 1);
    if (!prefix) return NULL;
    for (size_t i = 0; i < depth; ++i) memcpy(prefix + i * 3, "../", 3);
    prefix[depth * 3] = '\0';
    return prefix;
}

static char* site_list(IHost* host, const char* root) {
    SiteMapPages pages = {0};
    site_map_scan(root, &pages);
    char* prefix = pages.failed ? NULL : link_prefix(root, host->vtbl->GetPagePath(host));
    char* list = prefix ? site_map_markup(pages.pages, pages.count, prefix) : NULL;
    free(prefix);
    site_map_free_pages(&pages);
    return list;
}

/* Returns 0, so the studio reports a failure, when there is no site to map or
 * memory runs out; the page is then left as it was. */
static int open_dialog(void* context, void* object, unsigned argc, MMValue* argv,
                       MMValue* result) {
    (void)context, (void)object, (void)argc, (void)argv;
    *result = ZD_INT_TO_VALUE(0);
    MMValue host_value = 0;
    evaluate(NULL, NULL, "ZDHost", 0, NULL, 0, &host_value);
    IHost* host = (IHost*)host_value;
    if (!host) return 0;
    const char* root = host->vtbl->GetSiteRoot(host);
    if (!root || !*root) return 0;
    char* list = site_list(host, root);
    if (!list) return 0;
    int start = 0, end = 0;
    host->vtbl->GetSelection(host, &start, &end);
    size_t caret = 0;
    char* text = site_map_place(host->vtbl->GetPageText(host), (size_t)start, (size_t)end, list,
                                &caret);
    free(list);
    if (!text) return 0;
    host->vtbl->SetPageText(host, text);
    host->vtbl->SetSelection(host, (int)caret, (int)caret);
    free(text);
    return 1;
}

ZD_PLUGIN_EXPORT int MM_InitWrapper(MMEnvTable* table, unsigned size) {
    (void)size;
    evaluate = (MMEvaluateExpression)table->slot[ZD_ENV_EVALUATE_EXPRESSION];
    MMRegisterFunction register_function =
        (MMRegisterFunction)table->slot[ZD_ENV_REGISTER_FUNCTION];
    register_function(NULL, ZD_OPEN_DIALOG_NAME, open_dialog, 0);
    return 1;
}
