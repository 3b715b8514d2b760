#pragma once
// The zip archive of a backup copy: one entry and a comment of raw bytes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace kemst::arquivo_copia {

// A failure of the archive work; texto() is the reason in Portuguese.
class ErroArquivo : public std::runtime_error {
public:
    explicit ErroArquivo(const QString &texto) : std::runtime_error(texto.toStdString()), texto_(texto) {}
    const QString &texto() const { return texto_; }

private:
    QString texto_;
};

// Writes arquivoZip (replacing it) with the single entry nomeEntrada, taken from the
// file arquivoEntrada and deflated, and the archive comment exactly as the given bytes
// (any byte value; at most 65 535 of them).
void criar(const QString &arquivoZip, const QString &arquivoEntrada, const QString &nomeEntrada,
           const QByteArray &comentario);

// The archive comment's raw bytes; nothing when the file is not a readable zip archive.
std::optional<QByteArray> lerComentario(const QString &arquivoZip);

// Extracts every file entry into pasta, by its name without folders, in the order of the
// archive, and returns the paths written (what was written before a failure is returned
// through escritos as well, so the caller can remove it).
QStringList extrair(const QString &arquivoZip, const QString &pasta, QStringList *escritos = nullptr);

} // namespace kemst::arquivo_copia
