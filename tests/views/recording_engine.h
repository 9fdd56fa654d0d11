/* What the stand-in design engine records of the studio's calls. */
#ifndef QUORVANE_RECORDING_ENGINE_H
#define QUORVANE_RECORDING_ENGINE_H

typedef struct EngineCalls {
    void* outWindow;
    int outWindowCalls;
    char* lastHtml;
    int navigateCalls;
    int editMode;
    int editModeCalls;
} EngineCalls;

#endif
