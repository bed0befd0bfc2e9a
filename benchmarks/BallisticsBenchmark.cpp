#include "processing/Ballistics.h"

#include <benchmark/benchmark.h>

// Cost of one envelope step, the innermost operation of the compressor and limiter.
static void BM_BallisticsUpdate (benchmark::State& state)
{
    tavrel::Ballistics envelope { 0.0, tavrel::smoothingCoefficient (0.002, 48000.0),
                                  tavrel::smoothingCoefficient (0.08, 48000.0), 48.0, 0.0 };
    double x = 0.0;

    for (auto _ : state)
    {
        x = x > 0.9 ? 0.0 : x + 0.01;
        envelope.update (x);
        benchmark::DoNotOptimize (envelope.value);
    }
}
BENCHMARK (BM_BallisticsUpdate);
