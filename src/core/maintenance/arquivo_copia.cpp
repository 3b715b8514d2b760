#include "maintenance/arquivo_copia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace kemst::arquivo_copia {

namespace {

// Deflate at a low level: the backup entry is large and compresses well at any level,
// and the copy on exit must not keep the user waiting.
constexpr zip_uint32_t NivelCompressao = 1;

QString textoZip(zip_t *z) { return QString::fromUtf8(zip_strerror(z)); }

QString textoErro(int codigo)
{
    zip_error_t e;
    zip_error_init_with_code(&e, codigo);
    const QString t = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return t;
}

// Puts the comment into the end-of-central-directory record of an archive written
// without one (libzip only takes comments that are valid UTF-8).
void gravarComentarioBruto(const QString &arquivoZip, const QByteArray &comentario)
{
    if (comentario.isEmpty())
        return;
    QFile f(arquivoZip);
    if (!f.open(QIODevice::ReadWrite))
        throw ErroArquivo(QStringLiteral("Não foi possível abrir o arquivo compactado: ") + f.errorString());
    constexpr qint64 TamanhoFim = 22;
    if (f.size() < TamanhoFim || !f.seek(f.size() - TamanhoFim))
        throw ErroArquivo(QStringLiteral("Arquivo compactado incompleto."));
    QByteArray fim = f.read(TamanhoFim);
    if (fim.size() != TamanhoFim || !fim.startsWith(QByteArrayLiteral("PK\x05\x06")) || fim[20] != 0 || fim[21] != 0)
        throw ErroArquivo(QStringLiteral("Arquivo compactado em formato inesperado."));
    const auto n = quint16(comentario.size());
    const char tamanho[2] = {char(n & 0xFF), char(n >> 8)};
    if (!f.seek(f.size() - 2) || f.write(tamanho, 2) != 2 || f.write(comentario) != comentario.size() || !f.flush())
        throw ErroArquivo(QStringLiteral("Não foi possível gravar o arquivo compactado: ") + f.errorString());
}

struct FechaZip {
    void operator()(zip_t *z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, FechaZip>;

Zip abrir(const QString &arquivoZip, int flags, int *erro)
{
    return Zip(zip_open(QFile::encodeName(arquivoZip).constData(), flags, erro));
}

} // namespace

void criar(const QString &arquivoZip, const QString &arquivoEntrada, const QString &nomeEntrada,
           const QByteArray &comentario)
{
    if (comentario.size() > 0xFFFF)
        throw ErroArquivo(QStringLiteral("Comentário grande demais para o arquivo compactado."));
    QFile::remove(arquivoZip);
    int erro = 0;
    Zip z = abrir(arquivoZip, ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z)
        throw ErroArquivo(QStringLiteral("Não foi possível criar o arquivo compactado: ") + textoErro(erro));
    zip_source_t *fonte = zip_source_file(z.get(), QFile::encodeName(arquivoEntrada).constData(), 0, -1);
    if (!fonte)
        throw ErroArquivo(textoZip(z.get()));
    const zip_int64_t k = zip_file_add(z.get(), nomeEntrada.toUtf8().constData(), fonte, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (k < 0) {
        zip_source_free(fonte);
        throw ErroArquivo(textoZip(z.get()));
    }
    if (zip_set_file_compression(z.get(), zip_uint64_t(k), ZIP_CM_DEFLATE, NivelCompressao) < 0)
        throw ErroArquivo(textoZip(z.get()));
    zip_t *bruto = z.release();
    if (zip_close(bruto) < 0) {
        const QString t = textoZip(bruto);
        zip_discard(bruto);
        throw ErroArquivo(QStringLiteral("Não foi possível gravar o arquivo compactado: ") + t);
    }
    gravarComentarioBruto(arquivoZip, comentario);
}

std::optional<QByteArray> lerComentario(const QString &arquivoZip)
{
    int erro = 0;
    Zip z = abrir(arquivoZip, ZIP_RDONLY, &erro);
    if (!z)
        return std::nullopt;
    int n = 0;
    const char *c = zip_get_archive_comment(z.get(), &n, ZIP_FL_ENC_RAW);
    return c ? QByteArray(c, n) : QByteArray();
}

QStringList extrair(const QString &arquivoZip, const QString &pasta, QStringList *escritos)
{
    int erro = 0;
    Zip z = abrir(arquivoZip, ZIP_RDONLY, &erro);
    if (!z)
        throw ErroArquivo(QStringLiteral("Não foi possível abrir o arquivo compactado: ") + textoErro(erro));
    QStringList feitos;
    const zip_int64_t total = zip_get_num_entries(z.get(), 0);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < total; ++i) {
        const char *nome = zip_get_name(z.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!nome)
            continue;
        // only the file name: an entry can never write outside the folder
        const QString simples = QFileInfo(QString::fromUtf8(nome)).fileName();
        if (simples.isEmpty() || simples == u"." || simples == u"..")
            continue;
        const QString destino = QDir(pasta).filePath(simples);
        zip_file_t *zf = zip_fopen_index(z.get(), zip_uint64_t(i), 0);
        if (!zf)
            throw ErroArquivo(QStringLiteral("Não foi possível descompactar ") + simples + QStringLiteral(": ")
                              + textoZip(z.get()));
        std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> guarda(zf, zip_fclose);
        QFile saida(destino);
        if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ErroArquivo(QStringLiteral("Não foi possível gravar ") + destino + QStringLiteral(": ") + saida.errorString());
        feitos << destino;
        if (escritos)
            *escritos << destino;
        for (;;) {
            const zip_int64_t lidos = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
            if (lidos < 0)
                throw ErroArquivo(QStringLiteral("Não foi possível descompactar ") + simples + QStringLiteral(": ")
                                  + QString::fromUtf8(zip_error_strerror(zip_file_get_error(zf))));
            if (lidos == 0)
                break;
            if (saida.write(buffer.constData(), lidos) != lidos)
                throw ErroArquivo(QStringLiteral("Não foi possível gravar ") + destino + QStringLiteral(": ")
                                  + saida.errorString());
        }
        if (!saida.flush())
            throw ErroArquivo(QStringLiteral("Não foi possível gravar ") + destino + QStringLiteral(": ") + saida.errorString());
    }
    return feitos;
}

} // namespace kemst::arquivo_copia
