// The in-memory dataset's XML data packet, written and read, on 10,000 rows
// of 10 fields, beside floors that do only part of the work on the same
// data: libxml2's writer given the values already as text, libxml2's DOM
// parse of the packet (no walk, no conversion); and the same rows as JSON
// (CdsToJson, JsonToCds) beside nlohmann writing and parsing the same text.
// Prints MB/s, the packet's bytes per row and, at the end, dataset / floor
// ratios (aim: within 3x).
// Then the same rows grown to a packet of about 100 MB (--packet-mb=N for
// another size) of each kind, loaded once each: the time and the process's
// peak resident memory (VmHWM, reset before each load) beside the resident
// memory before it, which holds the text.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/ucUtilsXE.h"
#include "platform/DateTime.h"
#include "platform/Json.h"
#include "platform/MemDataset.h"

namespace {

// Also the divisor of the bytes-per-row figures and of the average row size LargePackets scales
// from, so those follow when it changes.
constexpr int kRows = 10000;

// Every value derives from the row index and a fixed date, so two fills with the same row count
// hold the same data. The fields must all be defined before CreateDataSet, and the rows come after
// it.
void Fill(plat::MemDataset& ds, int rows = kRows) {
    using plat::FieldType;
    // The order of these definitions fixes the positions 0 to 9 used by the Fields(n) calls below;
    // a field added in the middle shifts them.
    ds.FieldDefs().Add("PRO_CD_PRODUTO", FieldType::ftInteger, 0, true);
    ds.FieldDefs().Add("PRO_DS_PRODUTO", FieldType::ftString, 60);
    ds.FieldDefs().Add("PRO_DS_REFERENCIA", FieldType::ftString, 20);
    ds.FieldDefs().Add("PRO_VL_PRECO", FieldType::ftFloat);
    ds.FieldDefs().Add("PRO_QT_ESTOQUE", FieldType::ftBCD);
    ds.FieldDefs().Add("PRO_FL_ATIVO", FieldType::ftBoolean);
    ds.FieldDefs().Add("PRO_DT_CADASTRO", FieldType::ftDate);
    ds.FieldDefs().Add("PRO_TS_ALTERACAO", FieldType::ftDateTime);
    ds.FieldDefs().Add("PRO_CD_GRUPO", FieldType::ftSmallint);
    ds.FieldDefs().Add("PRO_DS_OBS", FieldType::ftString, 100);
    ds.CreateDataSet();
    // A constant moment instead of the clock, so the packet does not change from run to run.
    const plat::TDateTime base = plat::EncodeDateTime({2024, 5, 1, 13, 45, 10, 0});
    for (int i = 0; i < rows; ++i) {
        ds.Append();
        ds.Fields(0).SetAsInteger(1000 + i);
        ds.Fields(1).SetAsString("PRODUTO DE TESTE NUMERO " + std::to_string(i));
        ds.Fields(2).SetAsString("REF-" + std::to_string(i * 7));
        ds.Fields(3).SetAsFloat((i % 997) + 0.99);
        ds.Fields(4).SetAsFloat((i * 3 % 1000) + 0.5);
        ds.Fields(5).SetAsBoolean(i % 2 == 0);
        // Date values count in days: row 400 gives 400 % 365 = 35, which is 35 days before the
        // base, 27 March 2024.
        ds.Fields(6).SetAsDateTime(base - i % 365);
        // One second later per row, since 86400 seconds make a day: row 3600 falls at 14:45:10.
        ds.Fields(7).SetAsDateTime(base + i / 86400.0);
        ds.Fields(8).SetAsInteger(i % 40);
        // Rows 0, 3, 6 and so on leave this field unset. The others carry quotes, an ampersand and
        // two-byte UTF-8 letters, so the writers have escaping to do.
        if (i % 3) ds.Fields(9).SetAsString("observacao \"com aspas\" & acentos: a\xC3\xA7\xC3\xA3o");
        ds.Post();
    }
}

const plat::MemDataset& Dataset() {
    static plat::MemDataset ds;
    // The comma expression runs Fill once, when the static is initialised on the first call; later
    // calls only return the filled dataset.
    static const bool filled = (Fill(ds), true);
    (void)filled;
    return ds;
}

// Written once and kept, so the read benchmarks and the libxml2 floors all work from the same
// bytes.
const std::string& Packet() {
    static const std::string packet = Dataset().XMLData();
    return packet;
}

// Every value's text as the packet holds it, read back from the packet
// itself: the writer floor then formats nothing.
struct TextRows {
    // Field names in dataset order; the int of each pair in rows is an index into this list.
    std::vector<std::string> names;
    // One entry per ROW element, with only the attributes that element carries, in their order in
    // the packet.
    std::vector<std::vector<std::pair<int, std::string>>> rows;
};

const TextRows& Texts() {
    static const TextRows texts = [] {
        TextRows t;
        for (int i = 0; i < Dataset().FieldCount(); ++i) t.names.push_back(Dataset().Fields(i).FieldName());
        xmlDoc* doc = xmlReadMemory(Packet().data(), static_cast<int>(Packet().size()), nullptr, nullptr, 0);
        xmlNode* root = xmlDocGetRootElement(doc);
        for (xmlNode* part = root->children; part; part = part->next) {
            // Other children of the root are passed over; only the row data feeds the floor.
            if (xmlStrcmp(part->name, BAD_CAST "ROWDATA") != 0) continue;
            for (xmlNode* row = part->children; row; row = row->next) {
                std::vector<std::pair<int, std::string>> values;
                for (xmlAttr* a = row->properties; a; a = a->next) {
                    int f = 0;
                    while (t.names[static_cast<size_t>(f)] != reinterpret_cast<const char*>(a->name)) ++f;
                    // Returns a newly allocated copy with entities resolved, hence the xmlFree
                    // below. The floor therefore holds plain text and has to escape it again when
                    // writing, as a packet writer must.
                    xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
                    values.emplace_back(f, reinterpret_cast<const char*>(v));
                    xmlFree(v);
                }
                t.rows.push_back(std::move(values));
            }
        }
        // Names and values were copied into std::string, so nothing in t points into the tree any
        // more.
        xmlFreeDoc(doc);
        return t;
    }();
    return texts;
}

void PacketWrite(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = Dataset().XMLData();
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // Taken from the cached packet and not from the loop's total, so it does not depend on the
    // number of iterations.
    state.counters["bytes_per_row"] = static_cast<double>(Packet().size()) / kRows;
}

void WriterFloor(benchmark::State& state) {
    // Fetched before the loop so that parsing the packet into texts is not timed.
    const TextRows& t = Texts();
    size_t bytes = 0;
    for (auto _ : state) {
        xmlBuffer* buf = xmlBufferCreate();
        xmlTextWriter* w = xmlNewTextWriterMemory(buf, 0);
        xmlTextWriterStartDocument(w, "1.0", "UTF-8", "yes");
        xmlTextWriterStartElement(w, BAD_CAST "DATAPACKET");
        xmlTextWriterStartElement(w, BAD_CAST "ROWDATA");
        for (const auto& row : t.rows) {
            xmlTextWriterStartElement(w, BAD_CAST "ROW");
            for (const auto& [f, v] : row)
                xmlTextWriterWriteAttribute(w, BAD_CAST t.names[static_cast<size_t>(f)].c_str(), BAD_CAST v.c_str());
            xmlTextWriterEndElement(w);
        }
        // Closes DATAPACKET and ROWDATA too, which are still open here.
        xmlTextWriterEndDocument(w);
        // The writer goes before the length is read: freeing it flushes whatever it still holds
        // into buf, while buf itself remains ours to free.
        xmlFreeTextWriter(w);
        bytes += static_cast<size_t>(xmlBufferLength(buf));
        xmlBufferFree(buf);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void PacketRead(benchmark::State& state) {
    const std::string& packet = Packet();
    for (auto _ : state) {
        // A fresh dataset per iteration, so each load starts from nothing; its destruction is part
        // of the time, just as the floor below times xmlFreeDoc.
        plat::MemDataset ds;
        ds.SetXMLData(packet);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
}

void DomParseFloor(benchmark::State& state) {
    const std::string& packet = Packet();
    for (auto _ : state) {
        xmlDoc* doc = xmlReadMemory(packet.data(), static_cast<int>(packet.size()), nullptr, nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
}

// A second dataset loaded from the shared one's data: Dataset() hands out a const reference, while
// the JSON writer is given a modifiable dataset.
plat::MemDataset& Writable() {
    static plat::MemDataset ds;
    static const bool filled = (ds.SetData(Dataset().Data()), true);
    (void)filled;
    return ds;
}

const std::string& JsonText() {
    static const std::string text = UtilsXE::CdsToJson(Writable(), "OBJ", false);
    return text;
}

void CdsToJson(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        // The qualification matters: this benchmark has the same name as the function it measures.
        const std::string out = UtilsXE::CdsToJson(Writable(), "OBJ", false);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["bytes_per_row"] = static_cast<double>(JsonText().size()) / kRows;
}

void NlohmannDumpFloor(benchmark::State& state) {
    // Parsed once outside the loop, so only the dump of a finished tree is timed.
    const plat::Json parsed = plat::Json::parse(JsonText());
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = parsed.dump();
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void JsonToCds(benchmark::State& state) {
    const std::string& text = JsonText();
    for (auto _ : state) {
        plat::MemDataset ds;
        UtilsXE::JsonToCds(ds, text, "OBJ", true, false);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void NlohmannParseFloor(benchmark::State& state) {
    const std::string& text = JsonText();
    for (auto _ : state) benchmark::DoNotOptimize(plat::Json::parse(text).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Prints the usual console table and, on the way, keeps each benchmark's throughput by name, so
// that Finalize can compare the pairs once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            // The library derives this counter from SetBytesProcessed; a run without it is left
            // out of the ratios.
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates_[r.benchmark_name()] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%d rows x 10 fields, packet %zu bytes (%.1f bytes per row)\n", kRows, Packet().size(),
                    static_cast<double>(Packet().size()) / kRows);
        std::printf("JSON text %zu bytes (%.1f bytes per row)\n", JsonText().size(),
                    static_cast<double>(JsonText().size()) / kRows);
        std::printf("floor / dataset (MB/s; how many times slower the dataset is):\n");
        // These names must match the registered function names, since they are the keys of rates_.
        const std::pair<const char*, const char*> pairs[] = {{"PacketWrite", "WriterFloor"},
                                                             {"PacketRead", "DomParseFloor"},
                                                             {"CdsToJson", "NlohmannDumpFloor"},
                                                             {"JsonToCds", "NlohmannParseFloor"}};
        for (const auto& [ours, floor] : pairs) {
            const double a = rates_[ours], b = rates_[floor];
            // A dataset at 200 MB/s beside a floor at 500 MB/s prints 2.50x. A benchmark left out
            // by a filter has no entry, so operator[] yields 0, and a zero dataset rate prints
            // 0.00x instead of dividing by it.
            std::printf("  %-12s %8.1f / %-18s %8.1f = %.2fx\n", ours, a / 1e6, floor, b / 1e6, a > 0 ? b / a : 0.0);
        }
    }

private:
    std::map<std::string, double> rates_;
};

// A figure of /proc/self/status, in bytes.
size_t StatusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    // The colon test makes the key match whole. The file gives kB: from "VmHWM:   2048 kB"
    // strtoull skips the blanks, stops at the unit, and the result is 2,097,152 bytes.
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return static_cast<size_t>(std::strtoull(line.c_str() + n + 1, nullptr, 10)) * 1024;
    // Also the result when the file cannot be opened.
    return 0;
}

// Loads `text` once with `load`, printing time and peak.
template <class Load>
void MeasureLoad(const char* kind, const std::string& text, Load load) {
    // Hands freed heap pages back to the system, so that leftovers of earlier work do not inflate
    // the starting size or hide part of the load's growth.
    malloc_trim(0);
    {
        // The inner block closes the stream, which sends the write to the kernel before the
        // figures below are read.
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // the peak starts again from the present size
    }
    const size_t before = StatusBytes("VmRSS");
    const size_t hwmBefore = StatusBytes("VmHWM");
    const auto t0 = std::chrono::steady_clock::now();
    // The loaders destroy their dataset before returning, so the time includes that; the peak
    // still shows it, because VmHWM does not fall when memory is released.
    const int rows = load();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const size_t peak = StatusBytes("VmHWM");
    // The load's own peak: what the process grew to above what it held
    // before, the text counted in.
    const double own = static_cast<double>(peak) - static_cast<double>(before) + static_cast<double>(text.size());
    const double mb = 1024.0 * 1024.0;
    // For a text of 100 MB the bound is 464 MB. Going over it only changes the printed word, not
    // the exit status.
    const double bound = 4.0 * static_cast<double>(text.size()) + 64 * mb;
    std::printf(
        "  %-4s text %6.1f MB, %7d rows: %6.2f s; VmHWM %7.1f MB before, %7.1f MB after (RSS before %7.1f MB)\n"
        "       peak of the load with its text %7.1f MB = %.2fx the text; bound 4x + 64 MB = %.1f MB: %s\n",
        kind, static_cast<double>(text.size()) / mb, rows, secs, static_cast<double>(hwmBefore) / mb,
        static_cast<double>(peak) / mb, static_cast<double>(before) / mb, own / mb,
        own / static_cast<double>(text.size()), bound / mb, own <= bound ? "within" : "OVER");
}

// Scales the row count from the small packet's average: at 250 bytes per row, 100 MB would need
// 419,430 rows. The size reached is approximate, and the JSON text has the same rows, not the same
// size.
void LargePackets(size_t megabytes) {
    const int rows =
        static_cast<int>(static_cast<double>(megabytes) * 1024 * 1024 / (static_cast<double>(Packet().size()) / kRows));
    std::string xml, json;
    {
        // Scoped so that the source dataset is gone before the first measurement and only the two
        // texts remain.
        plat::MemDataset ds;
        Fill(ds, rows);
        xml = ds.XMLData();
        json = UtilsXE::CdsToJson(ds, "OBJ", false);
    }
    std::printf("\nLarge packets (%zu MB asked), each loaded once:\n", megabytes);
    MeasureLoad("XML", xml, [&] {
        plat::MemDataset ds;
        ds.SetXMLData(xml);
        return ds.RecordCount();
    });
    // Assigning a new string releases the storage, which clear() would keep, so the XML text does
    // not weigh on the JSON measurement.
    xml = std::string();
    MeasureLoad("JSON", json, [&] {
        plat::MemDataset ds;
        UtilsXE::JsonToCds(ds, json, "OBJ", true, false);
        return ds.RecordCount();
    });
}

}  // namespace

BENCHMARK(PacketWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(WriterFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(PacketRead)->Unit(benchmark::kMillisecond);
BENCHMARK(DomParseFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(CdsToJson)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannDumpFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonToCds)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannParseFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    size_t megabytes = 100;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--packet-mb=", 12) == 0) {
            // Text that is not a number gives 0, which, like --packet-mb=0, skips the large loads.
            megabytes = std::strtoull(argv[i] + 12, nullptr, 10);
            // Takes the option out of argv so that the benchmark library sees only its own flags.
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Runs after the timings, so the large allocations cannot disturb them.
    if (megabytes > 0) LargePackets(megabytes);
    return 0;
}
