// The fuzz targets' own main for the normal build (no libFuzzer): every file named on
// the command line, or found directly in a folder named there, is given once to
// LLVMFuzzerTestOneInput, in name order. A target that finds a broken rule aborts, so
// the run ends with a signal and CTest counts it as failed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool ler(const std::filesystem::path &p, std::vector<std::uint8_t> &bytes)
{
    std::ifstream f(p, std::ios::binary);
    if (!f)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> entradas;
    for (int k = 1; k < argc; ++k) {
        const std::filesystem::path p(argv[k]);
        std::error_code erro;
        if (std::filesystem::is_directory(p, erro)) {
            std::vector<std::filesystem::path> daPasta;
            for (const auto &e : std::filesystem::directory_iterator(p, erro))
                if (e.is_regular_file())
                    daPasta.push_back(e.path());
            if (erro) {
                std::fprintf(stderr, "Não foi possível ler a pasta %s: %s\n", argv[k], erro.message().c_str());
                return 2;
            }
            std::sort(daPasta.begin(), daPasta.end());
            entradas.insert(entradas.end(), daPasta.begin(), daPasta.end());
        } else if (std::filesystem::is_regular_file(p, erro)) {
            entradas.push_back(p);
        } else {
            std::fprintf(stderr, "Entrada não encontrada: %s\n", argv[k]);
            return 2;
        }
    }
    if (entradas.empty()) {
        // a corpus that holds nothing tests nothing
        std::fprintf(stderr, "Nenhuma entrada para executar.\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    for (const auto &p : entradas) {
        if (!ler(p, bytes)) {
            std::fprintf(stderr, "Não foi possível ler %s\n", p.string().c_str());
            return 2;
        }
        std::fprintf(stderr, "Executando %s (%zu bytes)\n", p.string().c_str(), bytes.size());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "%zu entrada(s) executada(s).\n", entradas.size());
    return 0;
}
