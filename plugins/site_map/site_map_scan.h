/* Finds the pages of a site on disk for the site map. */
#ifndef SITE_MAP_SCAN_H
#define SITE_MAP_SCAN_H

#include <stddef.h>

#include "site_map_list.h"

typedef struct SiteMapPages {
    SiteMapPage* pages; /* paths and titles are owned by the list */
    size_t count, capacity;
    int failed; /* out of memory: the list may be incomplete */
} SiteMapPages;

/* Collects every .html and .htm file under `root` with its title. Hidden
 * entries (names starting with '.') and symbolic links are skipped, so a link
 * cannot lead the walk in circles or out of the site. */
void site_map_scan(const char* root, SiteMapPages* pages);
void site_map_free_pages(SiteMapPages* pages);

#endif
