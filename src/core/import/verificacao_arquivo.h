#pragma once
// The two checks that decide whether an own-system file is accepted: the layout check
// (record types and lengths, counts and totals across the records of a declaration) and
// the content check (field by field). Both only read the file's lines.
#include "layouts/registro_fixo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace kemst {

class Interacao;
class Progresso;

namespace importacao {

// The file's text (Windows-1252 bytes) split into lines: a line ends at CR LF, LF or CR;
// a last line without an end is still a line.
QStringList dividirLinhas(const QByteArray &bytes);

// The records of a file ("A0" to "A4", upper case) with their line numbers. Every other
// line (empty, of another type) is ignored by both checks and by the import: it is only
// counted. The bytes are kept as read and walked again by each pass, each record decoded
// when it is visited, so a file costs its size however its lines are made.
class RegistrosArquivo {
public:
    struct Registro {
        QByteArrayView bytes; // the line without its end; one byte is one character
        qint64 numero = 0;    // line number, every physical line counted from 1
        char tipo() const { return bytes[1]; } // '0' for "A0" ... '4' for "A4"
        QString texto() const;
    };

    RegistrosArquivo() = default;
    explicit RegistrosArquivo(QByteArray bytes);
    // From lines already split (each written as Windows-1252 bytes).
    explicit RegistrosArquivo(const QStringList &linhas);

    qint64 totalLinhas() const { return total_; }
    qint64 totalRegistros() const { return registros_; }
    // Line 1 is a record that begins with the text.
    bool primeiraComeca(const char *prefixo) const;

    // Each record in file order.
    template <typename F>
    void paraCada(F &&f) const
    {
        Registro r;
        for (qsizetype pos = 0, linha = 0; proximo(pos, linha, r);)
            f(r);
    }

private:
    bool proximo(qsizetype &pos, qsizetype &linha, Registro &r) const;
    QByteArray bytes_;
    qint64 total_ = 0;
    qint64 registros_ = 0;
};

// Reads the whole file. Returns false, with the reason in *erro, when it cannot; what is
// not a regular file (a folder, a device, a pipe) is refused before anything is read.
bool lerRegistros(const QString &caminho, RegistrosArquivo &r, QString *erro = nullptr);

// Each check keeps at most this many messages; the rest are counted and named by one
// last message.
inline constexpr int LimiteMensagens = 1000;
QString mensagemExcedentes(qint64 excedentes);

struct ResultadoLayout {
    QStringList mensagens;
    // A count or amount that the check must add up is not a number: the check could not
    // finish and nothing may be written.
    std::optional<QString> falhaConversao;
    bool aprovado() const { return mensagens.isEmpty() && !falhaConversao; }
};
ResultadoLayout verificarLayout(const RegistrosArquivo &arquivo);
ResultadoLayout verificarLayout(const QStringList &linhas);

struct ResultadoConteudo {
    QStringList mensagens;
    // The check stopped early (period of a declaration not readable, or out of memory);
    // its box has been shown through the Interacao given.
    bool interrompida = false;
};
// Runs only on a file that passed the layout check. i shows the box of an early stop;
// p (optional) gets a chance to process events after every line.
ResultadoConteudo verificarConteudo(const RegistrosArquivo &arquivo, Interacao *i, Progresso *p = nullptr);
ResultadoConteudo verificarConteudo(const QStringList &linhas, Interacao *i, Progresso *p = nullptr);

// One field, one rule: appends zero or more messages.
void verificarCampo(QStringList &mensagens, qint64 linha, QStringView valor, const QString &nome,
                    registro::Verificacao verificacao);
// A text field holding a control character (0x00 to 0x1F, 0x7F) or a byte that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) cannot be stored: appends
// its message.
void verificarTexto(QStringList &mensagens, qint64 linha, QStringView valor, const QString &nome);

// "'texto'" with every single quote inside doubled.
QString entreAspas(QStringView texto);

} // namespace importacao
} // namespace kemst
