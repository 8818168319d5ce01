// The translation of one source file, steps 3 to 11 of a run: clock, "Compiling file: ",
// the compiler, the output name, "Writing file: ", the code generator and the statistics.
#pragma once

class TMain;

// Translates main.SourceName with main's settings on a thread with a large stack. Called by
// TMain::Main when neither help is asked for nor needed.
void RunTranslation(TMain& main);
// The same on the calling thread, for callers that give it a large stack themselves.
void Translate(TMain& main);
