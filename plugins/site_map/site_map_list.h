/* The decisions of the Site Map plug-in, free of the file system and the
 * studio: a page's title, the nested list of pages, and where that list goes
 * in the page text. Every returned text is allocated with malloc and owned by
 * the caller; NULL means out of memory. */
#ifndef SITE_MAP_LIST_H
#define SITE_MAP_LIST_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SITE_MAP_BEGIN "<!-- ZDSiteMap begin -->"
#define SITE_MAP_END "<!-- ZDSiteMap end -->"

typedef struct SiteMapPage {
    const char* path;  /* relative to the site root, '/' between folders */
    const char* title; /* UTF-8 markup text; NULL or empty: the file name is shown */
} SiteMapPage;

/* The text of the first <title> element of `html` (`length` bytes), trimmed,
 * with runs of white space made one space and '<' and '>' escaped, converted to
 * UTF-8 from windows-1252 when it is not valid UTF-8. Empty when there is none. */
char* site_map_title(const char* html, size_t length);

/* A nested list of `pages` (in any order) inside a nav labelled "Site map":
 * at each level the folder's index page first, then its other pages by title
 * (the file name where there is none), then its subfolders by title. A
 * subfolder is an item labelled by its index page's title, as a link to it
 * (else by the folder's name), holding the list of its other pages. Links are
 * `link_prefix` followed by the page's percent-encoded path. */
char* site_map_markup(const SiteMapPage* pages, size_t count, const char* link_prefix);

/* `text` with `list` placed between the site map's marker comments: the
 * existing marked region is replaced when the text has one, else the region is
 * inserted in place of the bytes from `start` to `end` (the selection; clamped
 * to the text). `*caret` receives the offset just after the region. */
char* site_map_place(const char* text, size_t start, size_t end, const char* list,
                     size_t* caret);

#ifdef __cplusplus
}
#endif

#endif
