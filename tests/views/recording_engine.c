/* A stand-in design engine for tests: records the calls the studio makes. */
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "design_engine.h"
#include "recording_engine.h"

#define EXPORT __attribute__((visibility("default")))


static EngineCalls calls;
static pthread_t loadingThread;

/* Runs on the thread that links the library. */
__attribute__((constructor)) static void recordLoadingThread(void) { loadingThread = pthread_self(); }

/* The studio unloads the engine between tests: the last page goes with it. */
__attribute__((destructor)) static void forgetLastPage(void) { free(calls.lastHtml); }

EXPORT pthread_t LoadingThread(void) { return loadingThread; }

EXPORT EngineCalls* RecordedCalls(void) { return &calls; }
EXPORT void ResetCalls(void) {
    free(calls.lastHtml);
    memset(&calls, 0, sizeof calls);
    calls.editMode = -1;
}

EXPORT int Initialize(CCallbacks* callbacks) { return callbacks != NULL; }
EXPORT void SetOutWindow(void* window) {
    calls.outWindow = window;
    ++calls.outWindowCalls;
}
EXPORT void Navigate(const char* html) {
    free(calls.lastHtml);
    calls.lastHtml = strdup(html);
    ++calls.navigateCalls;
}
EXPORT void Activate(int state, void* other, int minimized) {
    (void)state;
    (void)other;
    (void)minimized;
}
EXPORT int IsEngineBusy(void) { return 0; }
EXPORT const char* GetDOMHTML(void) { return ""; }
EXPORT void SetEditMode(int mode) {
    calls.editMode = mode;
    ++calls.editModeCalls;
}
EXPORT int GetEditMode(void) { return calls.editMode; }
