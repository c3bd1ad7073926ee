// What File > Open costs per byte of the file, for files shaped as the program writes them and for
// shapes that cost the toolkit's own loader far more than their size: many attributes on one
// element, a text in many pieces, a document type's default attributes and entities. The file is
// read and its document built and freed; bytes per second should stay flat as a shape grows and
// from shape to shape (a refused shape costs next to nothing).
#include "DataFileCheck.h"
#include "SavedDataFile.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/xml/xml.h>

#include <string>

namespace
{
// Four chambers as saved, with as many readings as fill size bytes.
std::string Saved(size_t size)
{
    const size_t point = SavedDataFile(1).size() - SavedDataFile(0).size();
    return SavedDataFile((size - SavedDataFile(0).size()) / point);
}

// The same declared in an encoding the parser does not know, decoded whole before the pass (the
// descriptions' bytes are two-byte characters of EUC-JP too).
std::string SavedAsEucJp(size_t size)
{
    std::string file = Saved(size);
    const std::string declared = "encoding=\"UTF-8\"";
    return file.replace(file.find(declared), declared.size(), "encoding=\"EUC-JP\"");
}

// One element with attributes filling size bytes.
std::string Attributes(size_t size)
{
    std::string file = "<Normalization><Chamber/><x";
    for (size_t i = 0; file.size() < size - 20; ++i)
        file += " a" + std::to_string(i) + "=\"1\"";
    return file + "/></Normalization>";
}

// Texts of the longest length a value may have, each a letter and a line end 4096 times.
std::string Pieces(size_t size)
{
    const std::string text = "<t>" + Repeat("a\n", 4096) + "</t>";
    return "<Normalization><Chamber/>" + Repeat(text, size / text.size()) + "</Normalization>";
}

// Empty elements: the most nodes a byte can make; past 250,000 elements the file is refused.
std::string Elements(size_t size)
{
    return "<Normalization><Chamber/>" + Repeat("<a/>", (size - 40) / 4) + "</Normalization>";
}

// A definition of default attributes for an element that fills the rest of the file.
std::string Defaults(size_t size)
{
    std::string file = "<!DOCTYPE Normalization [<!ATTLIST x";
    for (int i = 0; i < 5000; ++i)
        file += " a" + std::to_string(i) + " CDATA \"v\"";
    file += ">]><Normalization><Chamber/>";
    return file + Repeat("<x/>", (size - file.size()) / 4 - 5) + "</Normalization>";
}

// Attribute values of an entity repeated.
std::string Entities(size_t size)
{
    const std::string head = "<!DOCTYPE Normalization [<!ENTITY e \"" + std::string(8000, 'e') +
                             "\">]><Normalization><Chamber/>";
    return head + Repeat("<x v=\"" + Repeat("&e;", 2000) + "\"/>", (size - head.size()) / 6012) + "</Normalization>";
}

void Open(benchmark::State& state, std::string (*shape)(size_t), DataFileCheck::Result expected)
{
    static wxInitializer initializer;
    const std::string file = shape(static_cast<size_t>(state.range(0)));
    if (file.size() > DataFileCheck::MaxFileSize)
    {
        state.SkipWithError("the shape is beyond the size bound");
        return;
    }
    for (auto _ : state)
    {
        wxXmlDocument document;
        if (DataFileCheck::ReadBytes(file.data(), file.size(), document) != expected)
        {
            state.SkipWithError("not answered as expected");
            return;
        }
        benchmark::DoNotOptimize(document.GetRoot());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
    state.counters["file_bytes"] = static_cast<double>(file.size());
}

constexpr int64_t KiB = 1024;
constexpr int64_t Largest = 4 * 1024 * KiB - 64;

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(256 * KiB)->Arg(1024 * KiB)->Arg(Largest)->Unit(benchmark::kMillisecond);
}
} // namespace

BENCHMARK_CAPTURE(Open, saved, &Saved, DataFileCheck::Accepted)->Apply(Sizes);
BENCHMARK_CAPTURE(Open, saved_declared_euc_jp, &SavedAsEucJp, DataFileCheck::Accepted)->Apply(Sizes);
BENCHMARK_CAPTURE(Open, many_attributes, &Attributes, DataFileCheck::Accepted)->Apply(Sizes);
BENCHMARK_CAPTURE(Open, text_in_pieces, &Pieces, DataFileCheck::Accepted)->Apply(Sizes);
// Up to the element bound, and past it.
BENCHMARK_CAPTURE(Open, empty_elements, &Elements, DataFileCheck::Accepted)
    ->Arg(256 * KiB)
    ->Arg(900 * KiB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, too_many_elements, &Elements, DataFileCheck::TooManyElements)
    ->Arg(1024 * KiB)
    ->Arg(Largest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, default_attributes, &Defaults, DataFileCheck::DocumentTypeDefinition)->Apply(Sizes);
BENCHMARK_CAPTURE(Open, entity_values, &Entities, DataFileCheck::DocumentTypeDefinition)->Apply(Sizes);

BENCHMARK_MAIN();
