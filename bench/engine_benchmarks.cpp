// Micro-benchmarks of the conversion's inner steps, for tuning them one at a time:
//   build/bench/engine_benchmarks
#include "common/byte_sink.h"
#include "engine/column_layout.h"
#include "engine/column_typing.h"
#include "engine/prn_table.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace colvanta;

const char* const kDataLine =
    "2026-10-01  ACC-738903  Contoso Ltd             Central      3,513      2,356.14      "
    "8,277,119.82  Invoiced";

// Two heading lines come before the data, so 10000 gives 10002 lines, all ended by CR LF.
std::string ReportText(int lines) {
    std::string text = "        MONTHLY SALES REPORT\r\nDate        Account     Customer\r\n";
    for (int i = 0; i < lines; ++i) text += std::string(kDataLine) + "\r\n";
    return text;
}

void BM_ScanLine(benchmark::State& state) {
    // Made once outside the loop, so its construction is not timed and all iterations reuse it.
    LineScanner scanner(TextEncoding::Utf8);
    const bool withText = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(scanner.Scan(kDataLine, withText).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_ScanLine)->Arg(0)->Arg(1);

void BM_ParseCellNumber(benchmark::State& state) {
    const RegionalSettings regional{"$", ",", ".", TextEncoding::SingleByte};
    // Grouped decimals, plain text, a grouped whole number, a negative amount with a currency sign
    // and a percentage. One iteration parses all five, so the time shown is for five cells.
    const char* const cells[] = {"8,277,119.82", "Contoso Ltd", "3,513", "-$1,234.50", "50%"};
    for (auto _ : state) {
        for (const char* cell : cells) benchmark::DoNotOptimize(ParseCellNumber(cell, regional));
    }
}
BENCHMARK(BM_ParseCellNumber);

void BM_ConvertInMemory(benchmark::State& state) {
    const std::string text = ReportText(10000);
    const auto format = static_cast<TableFormat>(state.range(0));
    const RegionalSettings regional{"$", ",", ".", TextEncoding::SingleByte};
    for (auto _ : state) {
        // Source and sink are new in every iteration, so each conversion starts with unread input
        // and an empty output; making them is part of the time.
        MemorySource source(text);
        StringSink sink;
        ConvertPrnStream(format, source, sink, regional);
        benchmark::DoNotOptimize(sink.bytes().size());
    }
    // Counts the bytes of the source, not of the output, so that the rates of the formats can be
    // compared.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertInMemory)
    ->Arg(static_cast<int>(TableFormat::Csv))
    ->Arg(static_cast<int>(TableFormat::Tab))
    ->Arg(static_cast<int>(TableFormat::Xls));

}  // namespace

BENCHMARK_MAIN();
