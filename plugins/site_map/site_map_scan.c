/*
 * Collects the site's pages for the site map by walking the folders under the root, depth first.
 * Each regular file ending in .html or .htm, in any case, is added with its root-relative path and
 * the title read from its first 64 KiB. Names starting with '.' are skipped, and because lstat
 * reports symbolic links as links, they are never followed. A folder that cannot be opened is
 * passed over silently, while an allocation failure for a page or for the list sets failed. The
 * paths and titles are heap copies that site_map_free_pages releases together.
 */
#define _DEFAULT_SOURCE
#include "site_map_scan.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

/* The title is looked for in a page's first bytes only. */
enum { kTitleWindow = 64 * 1024 };

static int is_page_name(const char* name) {
    const char* dot = strrchr(name, '.');
    return dot && (strcasecmp(dot, ".html") == 0 || strcasecmp(dot, ".htm") == 0);
}

static char* join(const char* left, const char* separator, const char* right) {
    const size_t size = strlen(left) + strlen(separator) + strlen(right) + 1;
    char* path = malloc(size);
    /* size counts every byte plus the NUL, so snprintf never truncates. */
    if (path) snprintf(path, size, "%s%s%s", left, separator, right);
    return path;
}

static char* read_title(const char* file) {
    FILE* stream = fopen(file, "rb");
    if (!stream) return NULL;
    char* head = malloc(kTitleWindow);
    /* A failed read or a file shorter than the window just leaves fewer bytes to search. */
    const size_t length = head ? fread(head, 1, kTitleWindow, stream) : 0;
    fclose(stream);
    /* A NULL title, whatever the cause, makes the list show the file name. */
    char* title = head ? site_map_title(head, length) : NULL;
    free(head);
    return title;
}

static void grow(SiteMapPages* pages) {
    const size_t capacity = pages->capacity ? pages->capacity * 2 : 32;
    SiteMapPage* grown = realloc(pages->pages, capacity * sizeof *grown);
    /* On failure the capacity stays as it was, and add_page takes that as the sign of failure. */
    if (!grown) return;
    pages->pages = grown;
    pages->capacity = capacity;
}

/* Takes ownership of `path` and `title`. */
static void add_page(SiteMapPages* pages, char* path, char* title) {
    if (pages->count == pages->capacity) grow(pages);
    /* A NULL path from a failed join also counts as failure. The page is dropped and failed is
       set, but scanning continues. */
    if (!path || pages->count == pages->capacity) {
        pages->failed = 1;
        free(path);
        free(title);
        return;
    }
    pages->pages[pages->count++] = (SiteMapPage){path, title};
}

/* `relative` is the folder's path below the root, empty or ending in '/'. */
static void scan_folder(const char* root, const char* relative, SiteMapPages* pages) {
    /* With root "/site" and relative "docs/", folder is "/site/docs/", a file is
       "/site/docs/a.html", and its stored path is "docs/a.html". */
    char* folder = join(root, "/", relative);
    DIR* listing = folder ? opendir(folder) : NULL;
    if (!listing) {
        free(folder);
        return;
    }
    for (struct dirent* entry; (entry = readdir(listing));) {
        if (entry->d_name[0] == '.') continue;
        char* file = join(folder, "", entry->d_name);
        struct stat status;
        if (file && lstat(file, &status) == 0) {
            if (S_ISDIR(status.st_mode)) {
                char* below = join(relative, entry->d_name, "/");
                if (below) scan_folder(root, below, pages);
                free(below);
            } else if (S_ISREG(status.st_mode) && is_page_name(entry->d_name)) {
                add_page(pages, join(relative, "", entry->d_name), read_title(file));
            }
        }
        free(file);
    }
    closedir(listing);
    free(folder);
}

void site_map_scan(const char* root, SiteMapPages* pages) { scan_folder(root, "", pages); }

void site_map_free_pages(SiteMapPages* pages) {
    for (size_t i = 0; i < pages->count; ++i) {
        free((char*)pages->pages[i].path);
        free((char*)pages->pages[i].title);
    }
    free(pages->pages);
    *pages = (SiteMapPages){0};
}
