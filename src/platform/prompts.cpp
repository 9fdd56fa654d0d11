#include "platform/prompts.h"

Prompts& qtPrompts();  // qt_prompts.cpp

namespace {
Prompts* installed = nullptr;
}

Prompts& Prompts::current() { return installed ? *installed : qtPrompts(); }

void Prompts::install(Prompts* prompts) { installed = prompts; }
