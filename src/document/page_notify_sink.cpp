/*
 * One process-wide sink pointer, read by installed and replaced by install.
 */
#include "document/page_notify_sink.h"

namespace {
PageNotifySink* currentSink = nullptr;
}  // namespace

PageNotifySink* PageNotifySink::installed() { return currentSink; }

void PageNotifySink::install(PageNotifySink* sink) { currentSink = sink; }
