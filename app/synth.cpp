// tarnwick-synth: writes a data file of synthetic strain data, anticlustered centres deformed by
// a known pure or simple shear, for testing a fit against a known answer.

#include "cli/synthprogram.h"
#include "cli/programmain.h"

int main(int argc, char *argv[])
{
    using namespace fry::cli;
    return RunProgramMain<SynthRequest>(argc, argv, kSynthProgram, ParseSynthArguments, RunSynth);
}
