/*
 * Turns scanned pages into the site map's markup and splices that markup into page text, without
 * touching files or the studio. Every text is built in a Buffer whose failed flag sticks, so a
 * chain of appends needs one check, made by finish, which turns failure into NULL. site_map_title
 * extracts and cleans a page's title. site_map_markup sorts a copy of the pages by path;
 * append_folder and append_entry then recurse folder by folder, grouping each subfolder's run of
 * pages into an Entry and sorting the entries before writing them. site_map_place wraps the list
 * in the marker comments and puts it into the text.
 */
#include "site_map_list.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* A growing text; `failed` sticks once an allocation fails. */
typedef struct Buffer {
    char* data;
    /* capacity includes the byte kept for the terminating NUL, so once anything is stored, length
       stays below capacity. */
    size_t length, capacity;
    int failed;
} Buffer;

static void append_bytes(Buffer* buffer, const char* bytes, size_t count) {
    if (buffer->failed) return;
    /* The +1 keeps room for the terminator written below. Capacity starts at 256 and doubles until
       the text fits: with length 250 and count 10 the buffer needs 261 bytes, so 256 becomes 512. */
    if (buffer->length + count + 1 > buffer->capacity) {
        size_t capacity = buffer->capacity ? buffer->capacity : 256;
        while (buffer->length + count + 1 > capacity) capacity *= 2;
        char* data = realloc(buffer->data, capacity);
        /* On failure the old data stays allocated and unchanged, and finish frees it. */
        if (!data) {
            buffer->failed = 1;
            return;
        }
        buffer->data = data;
        buffer->capacity = capacity;
    }
    memcpy(buffer->data + buffer->length, bytes, count);
    buffer->length += count;
    buffer->data[buffer->length] = '\0';
}

static void append(Buffer* buffer, const char* text) { append_bytes(buffer, text, strlen(text)); }

static char* finish(Buffer* buffer) {
    /* Appending nothing still allocates a buffer that was never used. An empty result is therefore
       "" rather than NULL, which callers read as out of memory. */
    append_bytes(buffer, "", 0);
    if (!buffer->failed) return buffer->data;
    free(buffer->data);
    return NULL;
}

/* ------------------------------------------------------------- the title */

static const char* find_no_case(const char* text, const char* end, const char* word) {
    const size_t length = strlen(word);
    /* A match is only tried where the whole word fits before end, so nothing past the given bytes
       is read. */
    for (const char* at = text; at + length <= end; ++at) {
        size_t i = 0;
        while (i < length && (at[i] | 0x20) == word[i]) ++i;
        if (i == length) return at;
    }
    return NULL;
}

static size_t utf8_sequence_length(const unsigned char* at, const unsigned char* end) {
    const unsigned char lead = *at;
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                  : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    /* A sequence cut off by end counts as invalid, as does a continuation byte that is not of the
       form 10xxxxxx. */
    if (length == 0 || (size_t)(end - at) < length) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((at[i] & 0xC0) != 0x80) return 0;
    return length;
}

static int valid_utf8(const char* text, size_t length) {
    const unsigned char* at = (const unsigned char*)text;
    const unsigned char* end = at + length;
    while (at < end) {
        const size_t step = utf8_sequence_length(at, end);
        if (step == 0) return 0;
        at += step;
    }
    return 1;
}

/* Code points of windows-1252's bytes 0x80-0x9F (0 where none is assigned). */
static const unsigned short kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

static void append_code_point(Buffer* buffer, unsigned code) {
    /* Three bytes are enough because the callers only pass code points up to 0xFFFD. */
    char bytes[3];
    if (code < 0x80) {
        bytes[0] = (char)code;
        append_bytes(buffer, bytes, 1);
    } else if (code < 0x800) {
        /* This is the two-byte form. For example, 0xE9 gives 0xC0|0x03 = 0xC3 and 0x80|0x29 =
           0xA9. */
        bytes[0] = (char)(0xC0 | (code >> 6));
        bytes[1] = (char)(0x80 | (code & 0x3F));
        append_bytes(buffer, bytes, 2);
    } else {
        bytes[0] = (char)(0xE0 | (code >> 12));
        bytes[1] = (char)(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = (char)(0x80 | (code & 0x3F));
        append_bytes(buffer, bytes, 3);
    }
}

/* Appends one byte of title text, escaping what would end the markup. */
static void append_title_byte(Buffer* buffer, unsigned char byte, int from_1252) {
    /* Only '<' and '>' are escaped; '&' passes through, so entities in the title keep their
       meaning. A windows-1252 byte from 0x80 to 0x9F goes through the table, or becomes U+FFFD
       where the table has no entry. Bytes from 0xA0 to 0xFF map to the same code point, since
       windows-1252 agrees with Latin-1 there. In valid UTF-8 text every byte is copied unchanged. */
    if (byte == '<') append(buffer, "&lt;");
    else if (byte == '>') append(buffer, "&gt;");
    else if (byte < 0x80 || !from_1252) append_bytes(buffer, (const char*)&byte, 1);
    else if (byte < 0xA0) append_code_point(buffer, kWindows1252High[byte - 0x80] ? kWindows1252High[byte - 0x80] : 0xFFFD);
    else append_code_point(buffer, byte);
}

static int is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char* site_map_title(const char* html, size_t length) {
    Buffer buffer = {0};
    const char* end = html + length;
    const char* open = find_no_case(html, end, "<title");
    /* The title's text starts after the '>' that ends the opening tag, so the tag may carry
       attributes. */
    const char* start = open ? memchr(open, '>', (size_t)(end - open)) : NULL;
    const char* close = start ? find_no_case(start, end, "</title") : NULL;
    /* With no complete title element, the result is an empty but allocated text. */
    if (!close) return finish(&buffer);
    ++start;
    /* The whole title is judged at once: a single invalid sequence makes every high byte read as
       windows-1252. */
    const int from_1252 = !valid_utf8(start, (size_t)(close - start));
    int pending_space = 0;
    for (const char* at = start; at < close; ++at) {
        if (is_space(*at)) {
            /* Space before any output is dropped. A run of spaces is written as one space only
               when a later non-space byte arrives, so "  A \n B  " becomes "A B". */
            pending_space = buffer.length > 0;
            continue;
        }
        if (pending_space) append(&buffer, " ");
        pending_space = 0;
        append_title_byte(&buffer, (unsigned char)*at, from_1252);
    }
    return finish(&buffer);
}

/* --------------------------------------------------------------- the list */

static int compare_paths(const void* left, const void* right) {
    return strcmp(((const SiteMapPage*)left)->path, ((const SiteMapPage*)right)->path);
}

static void append_escaped(Buffer* buffer, const char* text, size_t length) {
    /* Escapes the four characters that could end an attribute or start markup. It is used for file
       and folder names, which, unlike titles, are raw text. */
    for (size_t i = 0; i < length; ++i) {
        switch (text[i]) {
        case '&': append(buffer, "&amp;"); break;
        case '<': append(buffer, "&lt;"); break;
        case '>': append(buffer, "&gt;"); break;
        case '"': append(buffer, "&quot;"); break;
        default: append_bytes(buffer, text + i, 1);
        }
    }
}

static void append_link_path(Buffer* buffer, const char* path) {
    static const char kHex[] = "0123456789ABCDEF";
    /* Letters, digits and -._~ pass through unchanged, and '/' keeps folders apart. Every other
       byte, including each byte of a UTF-8 name, becomes %XX in upper-case hex; a space gives %20. */
    for (const unsigned char* at = (const unsigned char*)path; *at; ++at) {
        const unsigned char c = *at;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            strchr("-._~/", c)) {
            append_bytes(buffer, (const char*)at, 1);
        } else {
            const char escape[3] = {'%', kHex[c >> 4], kHex[c & 15]};
            append_bytes(buffer, escape, 3);
        }
    }
}

static void append_page_item(Buffer* buffer, const SiteMapPage* page, const char* name,
                             const char* link_prefix) {
    append(buffer, "<li><a href=\"");
    append(buffer, link_prefix);
    append_link_path(buffer, page->path);
    append(buffer, "\">");
    /* A title is already markup from site_map_title and goes in as it is; a file name has to be
       escaped. */
    if (page->title && *page->title) append(buffer, page->title);
    else append_escaped(buffer, name, strlen(name));
    append(buffer, "</a></li>\n");
}

static const char* title_of(const SiteMapPage* page) {
    /* An empty title counts as none, so the name is used both as the label and for sorting. */
    return page && page->title && *page->title ? page->title : NULL;
}

static int is_index_name(const char* name) {
    return strcasecmp(name, "index.html") == 0 || strcasecmp(name, "index.htm") == 0;
}

/* One entry of a folder's list: a page of the folder, or a subfolder holding
 * the sorted pages [first, last) whose paths start with the folder's path
 * (`length` bytes, its final '/' included), and its index page if it has one. */
typedef struct Entry {
    const SiteMapPage* page; /* NULL for a subfolder */
    const SiteMapPage *first, *last, *index;
    size_t length;
    const char* name; /* the file or folder name, not terminated for a folder */
    /* This length is needed because a folder's name runs on into the rest of the path. */
    size_t name_length;
    const char* title; /* the page's, or the folder's index page's; NULL for none */
} Entry;

/* What an entry is shown and sorted by: its title, else its name. */
static size_t entry_label(const Entry* entry, const char** label) {
    *label = entry->title ? entry->title : entry->name;
    /* A folder's name is not terminated, so its length comes from name_length rather than strlen. */
    return entry->title ? strlen(entry->title) : entry->name_length;
}

static int entry_is_index(const Entry* entry) { return entry->page && is_index_name(entry->name); }

/* The index page first, then pages by label, then subfolders by label. */
static int compare_entries(const void* left, const void* right) {
    const Entry* a = left;
    const Entry* b = right;
    if (entry_is_index(a) != entry_is_index(b)) return entry_is_index(a) ? -1 : 1;
    if (!a->page != !b->page) return a->page ? -1 : 1;
    const char *left_label, *right_label;
    const size_t left_length = entry_label(a, &left_label);
    const size_t right_length = entry_label(b, &right_label);
    /* Labels are compared without case over their shared length, and then the shorter one comes
       first, so "Blog" sorts before "blog posts". Equal labels fall back to strcmp of the names,
       which gives the same order on every run. */
    const int by_label = strncasecmp(left_label, right_label, left_length < right_length ? left_length : right_length);
    if (by_label) return by_label;
    if (left_length != right_length) return left_length < right_length ? -1 : 1;
    return strcmp(a->name, b->name);
}

/* The index page among the sorted pages [first, last) lying directly in the
 * folder of `depth` bytes; NULL when there is none. */
static const SiteMapPage* folder_index(const SiteMapPage* first, const SiteMapPage* last, size_t depth) {
    for (const SiteMapPage* page = first; page < last; ++page)
        if (!strchr(page->path + depth, '/') && is_index_name(page->path + depth)) return page;
    return NULL;
}

static void append_folder(Buffer* buffer, const SiteMapPage* first, const SiteMapPage* last,
                          size_t depth, const SiteMapPage* skip, const char* link_prefix);

static void append_entry(Buffer* buffer, const Entry* entry, const char* link_prefix) {
    if (entry->page) {
        append_page_item(buffer, entry->page, entry->name, link_prefix);
        return;
    }
    /* A folder is labelled by its index page, which links from the label. */
    append(buffer, "<li>");
    if (entry->index) {
        append(buffer, "<a href=\"");
        append(buffer, link_prefix);
        append_link_path(buffer, entry->index->path);
        append(buffer, "\">");
    }
    if (entry->title) append(buffer, entry->title);
    else append_escaped(buffer, entry->name, entry->name_length);
    if (entry->index) append(buffer, "</a>");
    /* A folder always holds at least one page. The count therefore matches only when the folder's
       single page is its index, which already serves as the label. */
    if (entry->last - entry->first == (entry->index ? 1 : 0)) {
        append(buffer, "</li>\n");  /* nothing but its index page */
        return;
    }
    append(buffer, "\n<ul>\n");
    /* Passing the index as skip keeps the page that labels the folder out of the folder's own
       nested list. */
    append_folder(buffer, entry->first, entry->last, entry->length, entry->index, link_prefix);
    append(buffer, "</ul>\n</li>\n");
}

/* Writes the items of the sorted pages in [first, last), all of which lie in
 * the folder whose path (with its final '/') is the first `depth` bytes of
 * each path; `skip` (may be NULL) is left out: it labels the folder. */
static void append_folder(Buffer* buffer, const SiteMapPage* first, const SiteMapPage* last,
                          size_t depth, const SiteMapPage* skip, const char* link_prefix) {
    /* There is at most one entry per page; the +1 keeps the allocation size nonzero for an empty
       range. */
    Entry* entries = malloc(((size_t)(last - first) + 1) * sizeof *entries);
    /* Setting failed makes finish report out of memory to the caller. */
    if (!entries) {
        buffer->failed = 1;
        return;
    }
    size_t count = 0;
    for (const SiteMapPage* page = first; page < last;) {
        const char* name = page->path + depth;
        const char* slash = strchr(name, '/');
        Entry entry = {0};
        entry.name = name;
        if (!slash) {
            entry.page = page;
            entry.name_length = strlen(name);
            entry.title = title_of(page);
            ++page;
            /* The page that labels this folder still advances `page`, but it is not stored as an
               entry. */
            if (page - 1 == skip) continue;
        } else {
            /* This is the subfolder's depth, including its '/'. At depth 0, "docs/a.html" gives
               length 5 and name_length 4. */
            entry.length = (size_t)(slash - page->path) + 1;
            entry.name_length = (size_t)(slash - name);
            entry.first = page;
            while (page < last && strncmp(page->path, entry.first->path, entry.length) == 0) ++page;
            entry.last = page;
            entry.index = folder_index(entry.first, entry.last, entry.length);
            entry.title = title_of(entry.index);
        }
        entries[count++] = entry;
    }
    /* Entries are built in path order and only then sorted by index, kind and label. */
    qsort(entries, count, sizeof *entries, compare_entries);
    for (size_t i = 0; i < count; ++i) append_entry(buffer, &entries[i], link_prefix);
    free(entries);
}

char* site_map_markup(const SiteMapPage* pages, size_t count, const char* link_prefix) {
    Buffer buffer = {0};
    /* Sorts a copy and leaves the caller's array in its given order; the copy shares the path and
       title strings. Using 1 when count is 0 keeps the allocation size nonzero. */
    SiteMapPage* sorted = malloc((count ? count : 1) * sizeof *sorted);
    if (!sorted) return NULL;
    if (count) memcpy(sorted, pages, count * sizeof *sorted);
    /* Byte order puts each folder's pages in one contiguous run, because any path sorting between
       two paths with a common prefix has that prefix too. append_folder depends on this. */
    qsort(sorted, count, sizeof *sorted, compare_paths);
    append(&buffer, "<nav class=\"site-map\" aria-label=\"Site map\">\n<ul>\n");
    /* At depth 0 nothing is skipped, so the root's own index page is listed as an item, and it
       comes first. */
    append_folder(&buffer, sorted, sorted + count, 0, NULL, link_prefix);
    append(&buffer, "</ul>\n</nav>\n");
    free(sorted);
    return finish(&buffer);
}

/* ---------------------------------------------------------- the placement */

char* site_map_place(const char* text, size_t start, size_t end, const char* list,
                     size_t* caret) {
    const size_t length = strlen(text);
    const char* begin_marker = strstr(text, SITE_MAP_BEGIN);
    /* The end marker is searched for only after the begin marker. */
    const char* end_marker = begin_marker ? strstr(begin_marker, SITE_MAP_END) : NULL;
    /* When both markers are present, the whole old region, end marker included, is replaced and
       the selection is ignored. */
    if (end_marker) {
        start = (size_t)(begin_marker - text);
        end = (size_t)(end_marker - text) + strlen(SITE_MAP_END);
    } else {
        /* Clamping keeps the copies inside the text. For example, a selection from 5 to 9 in a
           2-byte text becomes 2 to 2, which inserts at the end. */
        if (end > length) end = length;
        if (start > end) start = end;
    }
    Buffer buffer = {0};
    append_bytes(&buffer, text, start);
    /* The list itself ends with a newline, so the end marker lands on its own line. */
    append(&buffer, SITE_MAP_BEGIN "\n");
    append(&buffer, list);
    append(&buffer, SITE_MAP_END);
    *caret = buffer.length;
    append(&buffer, text + end);
    return finish(&buffer);
}
