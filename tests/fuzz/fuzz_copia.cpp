// A backup archive, from its bytes: the archive's opening, the marker in its comment
// that decides whether the restore goes on, and the extraction of its entries into the
// working folder (the step before anything is restored).
//
// Rules held for every input:
//  - an archive is never both a backup copy and the copy of a damaged database;
//  - the extraction writes only into its folder, only regular files, and says which:
//    when it succeeds every file it names is in the folder and nothing else is; when it
//    is refused it says why, and every file it left is among the ones it named;
//  - a file that is no archive is refused by both the comment's reader and the
//    extraction.
// Memory: inputs up to 16 KiB; no allocation above 64 MiB (4 KiB per input byte; the
// extraction reads in pieces of 1 MiB whatever the entries' sizes).
#include "apoio_fuzz.h"

#include "maintenance/arquivo_copia.h"
#include "maintenance/copia_seguranca.h"

#include <QDir>
#include <QFileInfo>

#include <cstdint>

using namespace kemst;

namespace {

QStringList conteudo(const QString &pasta)
{
    QStringList r;
    for (const QFileInfo &f : QDir(pasta).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        r << f.absoluteFilePath();
    r.sort();
    return r;
}

QStringList absolutos(const QStringList &caminhos)
{
    QStringList r;
    for (const QString &c : caminhos)
        r << QFileInfo(c).absoluteFilePath();
    r.removeDuplicates();
    r.sort();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::pasta(); // the default key: the settings are the process's own
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    const QString arquivo = fuzz::escrever(QStringLiteral("copia.zip"), fuzz::bytes(dados, tamanho));
    const std::optional<QByteArray> comentario = arquivo_copia::lerComentario(arquivo);
    if (comentario)
        FUZZ_EXIGIR(!(comentarioValido(*comentario) && comentarioCopiaDanificadaValido(*comentario)));

    const QString destino = fuzz::pasta() + QStringLiteral("/extraidos");
    QDir(destino).removeRecursively();
    FUZZ_EXIGIR(QDir().mkpath(destino));
    const QStringList antes = conteudo(fuzz::pasta());
    QStringList escritos;
    try {
        const QStringList feitos = arquivo_copia::extrair(arquivo, destino, &escritos);
        FUZZ_EXIGIR(comentario.has_value()); // what opens for the extraction opens for its comment
        FUZZ_EXIGIR(absolutos(feitos) == absolutos(escritos));
        FUZZ_EXIGIR(conteudo(destino) == absolutos(feitos), conteudo(destino).join(u' '));
        for (const QString &f : feitos)
            FUZZ_EXIGIR(QFileInfo(f).isFile() && !QFileInfo(f).isSymLink(), f);
    } catch (const arquivo_copia::ErroArquivo &e) {
        FUZZ_EXIGIR(!e.texto().isEmpty());
        for (const QString &f : conteudo(destino))
            FUZZ_EXIGIR(absolutos(escritos).contains(f), f);
    }
    // nothing was written beside the folder
    const QStringList depois = conteudo(fuzz::pasta());
    FUZZ_EXIGIR(depois == antes, depois.join(u' '));
    return 0;
}
