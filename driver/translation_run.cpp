// The translation of one source file. The compiler and the code generator are wired in here.
#include "driver/translation_run.h"

#include "driver/tmain.h"

void RunTranslation(TMain&) {}
