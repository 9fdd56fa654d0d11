#pragma once

class Prompts;

// The Prompts of the program: real Qt message boxes and file dialogs.
Prompts& qtPrompts();
