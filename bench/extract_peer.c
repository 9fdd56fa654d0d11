/* Extracts an extension package with zlib alone: the peer of the studio's
 * package reader in extract_bench.sh. It reads the same chunk headers and
 * inflates the same chunks, with one zlib stream and one pair of buffers, but
 * checks nothing beyond what zlib checks.
 *
 *   extract_peer PACKAGE FOLDER
 */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <zlib.h>

/* kInput caps the compressed bytes read per fread at 64 KiB and kOutput caps the inflated bytes
   per inflate call at 256 KiB; main allocates both buffers once and every chunk of every member
   reuses them. */
enum { kInput = 1 << 16, kOutput = 1 << 18 };

/* Returns 1 so that main can end with `return fail(...)` and the message and the exit status come
   from one call. */
static int fail(const char* what) {
    fprintf(stderr, "extract_peer: %s\n", what);
    return 1;
}

/* Assembles the four bytes as a little-endian 32-bit value whatever the host byte order, so bytes
   03 00 00 00 give 3; a short read returns 0 and leaves `value` untouched. */
static int readWord(FILE* in, uint32_t* value) {
    unsigned char b[4];
    if (fread(b, 1, 4, in) != 4) return 0;
    *value = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    return 1;
}

/* Creates the folders of `path` (which has '/' between names). */
static void makeFolders(char* path) {
    /* The search starts after the first character so that a leading '/' does not yield an empty
       folder name; each slash is cut to '\0' to make a prefix and then put back, and the last
       name, the file itself, is never made a folder. */
    for (char* slash = strchr(path + 1, '/'); slash; slash = strchr(slash + 1, '/')) {
        *slash = '\0';
        /* A folder that already exists is fine; other failures are only printed, and the later
           fopen of the member then fails. */
        if (mkdir(path, 0755) != 0 && errno != EEXIST) perror(path);
        *slash = '/';
    }
}

/* Each chunk is a complete zlib stream of `stored` compressed bytes, so the one z_stream is reset
   rather than initialised again for every chunk. */
static int inflateChunk(z_stream* z, FILE* in, FILE* out, uint32_t stored, unsigned char* input,
                        unsigned char* output) {
    if (inflateReset(z) != Z_OK) return 0;
    int result = Z_OK;
    while (stored > 0 && result != Z_STREAM_END) {
        const size_t want = stored < kInput ? stored : kInput;
        if (fread(input, 1, want, in) != want) return 0;
        stored -= (uint32_t)want;
        z->next_in = input;
        z->avail_in = (uInt)want;
        /* If inflate fills the whole output buffer, more output may be pending from the same
           input, so the loop drains it; output space left over means that input is used up. */
        do {
            z->next_out = output;
            z->avail_out = kOutput;
            result = inflate(z, Z_NO_FLUSH);
            /* Z_BUF_ERROR only means no progress was possible with what is buffered; the next
               fread may supply more, so it is not treated as failure. */
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return 0;
            const size_t produced = kOutput - z->avail_out;
            if (produced && fwrite(output, 1, produced, out) != produced) return 0;
        } while (z->avail_out == 0 && result != Z_STREAM_END);
    }
    /* Success needs the stream's end; compressed bytes left after it are skipped so the next chunk
       header lines up. A chunk with `stored` 0 never enters the loop and fails with result still
       Z_OK. */
    return result == Z_STREAM_END && (stored == 0 || fseek(in, stored, SEEK_CUR) == 0);
}

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: extract_peer PACKAGE FOLDER");
    FILE* in = fopen(argv[1], "rb");
    if (!in) return fail("cannot open the package");
    uint32_t first, second;
    /* The package must open with the words 3 and then 1. */
    if (!readWord(in, &first) || !readWord(in, &second) || first != 3 || second != 1) return fail("not a package");
    /* The result is ignored: an existing folder is fine, and any other failure shows up when the
       first member is opened. */
    mkdir(argv[2], 0755);
    unsigned char* input = malloc(kInput);
    unsigned char* output = malloc(kOutput);
    z_stream z;
    memset(&z, 0, sizeof z);
    if (!input || !output || inflateInit(&z) != Z_OK) return fail("out of memory");
    uint32_t nameLength;
    /* Members follow one another until fewer than four bytes remain where a name length would
       start. */
    while (readWord(in, &nameLength)) {
        char name[260], path[4096], attributes[20];
        /* Rejecting a length of 0 or of 260 or more keeps `name[nameLength]` inside the array; the
           20 attribute bytes are read only to step over them. */
        if (nameLength == 0 || nameLength >= sizeof name || fread(name, 1, nameLength, in) != nameLength ||
            fread(attributes, 1, sizeof attributes, in) != sizeof attributes)
            return fail("bad member record");
        name[nameLength] = '\0';
        /* Backslashes become slashes so that makeFolders splits the name into folders. */
        for (char* c = name; *c; ++c)
            if (*c == '\\') *c = '/';
        snprintf(path, sizeof path, "%s/%s", argv[2], name);
        makeFolders(path);
        FILE* out = fopen(path, "wb");
        if (!out) return fail("cannot write a member");
        /* Each chunk header holds an output size and a stored size; only a pair of zeros ends the
           member, and the output size is otherwise unused. */
        for (;;) {
            uint32_t outputSize, stored;
            if (!readWord(in, &outputSize) || !readWord(in, &stored)) return fail("chunk header cut short");
            if (outputSize == 0 && stored == 0) break;
            if (!inflateChunk(&z, in, out, stored, input, output)) return fail("bad chunk");
        }
        /* fclose reports write errors that stdio buffered and did not surface earlier. */
        if (fclose(out) != 0) return fail("cannot write a member");
    }
    inflateEnd(&z);
    free(input);
    free(output);
    fclose(in);
    return 0;
}
