/*
 * Reads fields out of fixed-width record lines and writes Layout values back into them. Reading
 * takes a field's 1-based slice of a line and converts numbers, dates and flags. Writing walks a
 * layout's fields in order and formats each value to exactly its width, throwing ErroCampo when a
 * value cannot be stored, so no partial record is returned.
 */
#include "layouts/registro_fixo.h"

#include "storage/auxiliares.h"

namespace kemst::registro {

// Keeps the QString as given beside the UTF-8 copy held by std::runtime_error.
ErroCampo::ErroCampo(const QString &mensagem) : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem) {}

QStringView lerCampo(QStringView linha, const Campo &campo)
{
    // Positions are 1-based. A line that ends before the field gives an empty view, and one that
    // ends inside it gives the part present: a field at 851 of width 15 on an 860-character line
    // yields 10 characters.
    const qsizetype inicio = campo.posicao - 1;
    if (inicio >= linha.size())
        return {};
    return linha.mid(inicio, qMin<qsizetype>(campo.largura, linha.size() - inicio));
}

std::optional<qint64> lerInteiro(QStringView texto)
{
    qsizetype i = 0;
    // Leading spaces and one sign are accepted, then only digits: " -12" gives -12, while "12 ",
    // "-" or an empty text give nullopt.
    while (i < texto.size() && texto[i] == u' ')
        ++i;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == u'+' || texto[i] == u'-')) {
        negativo = texto[i] == u'-';
        ++i;
    }
    if (i >= texto.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < texto.size(); ++i) {
        const char16_t c = texto[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Rejects the digit when v * 10 + digit would pass the qint64 maximum.
        if (v > (std::numeric_limits<qint64>::max() - (c - u'0')) / 10)
            return std::nullopt;
        v = v * 10 + (c - u'0');
    }
    return negativo ? -v : v;
}

QString dataDoArquivo(QStringView texto)
{
    // File dates are AAAAMMDD and come back as DDMMAAAA; a blank, all-zero or shorter text gives
    // an empty string.
    if (texto.trimmed().isEmpty() || texto == u"00000000" || texto.size() < 8)
        return QString();
    return texto.mid(6, 2).toString() + texto.mid(4, 2).toString() + texto.mid(0, 4).toString();
}

QString dataParaArquivo(const QString &armazenada)
{
    // Anything AjustarData8 cannot bring to eight characters is written as 00000000, so the result
    // always has eight characters.
    const QString d = AjustarData8(armazenada);
    if (d.size() != 8)
        return QStringLiteral("00000000");
    return d.mid(4, 4) + d.mid(2, 2) + d.mid(0, 2);
}

QString flagDoArquivo(QStringView texto)
{
    // Only a lone S, in either case, reads as S; an empty or padded text reads as N.
    return texto.size() == 1 && texto[0].toUpper() == u'S' ? QStringLiteral("S") : QStringLiteral("N");
}

namespace {

QString nomeDoCampo(const Layout &l, const Campo &c)
{
    QString n = c.nome ? QString::fromUtf16(c.nome).trimmed() : QString();
    QString r = QStringLiteral("registro ") + QString::fromUtf16(l.tipo) + QStringLiteral(", posições ")
                + QString::number(c.posicao) + QStringLiteral(" a ") + QString::number(c.posicao + c.largura - 1);
    return n.isEmpty() ? r : n + QStringLiteral(" (") + r + u')';
}

QString digitos(const Layout &l, const Campo &c, qint64 v, const QString &mostrado)
{
    // Numbers are written as zero-padded digits (42 in width 6 becomes 000042); negative values or
    // values with too many digits throw instead of being cut.
    if (v < 0)
        throw ErroCampo(QStringLiteral("O valor ") + mostrado + QStringLiteral(" é negativo e não pode ser gravado no campo ")
                        + nomeDoCampo(l, c) + u'.');
    QString t = QString::number(v);
    if (t.size() > c.largura)
        throw ErroCampo(QStringLiteral("O valor ") + mostrado + QStringLiteral(" tem mais de ") + QString::number(c.largura)
                        + QStringLiteral(" dígitos e não cabe no campo ") + nomeDoCampo(l, c) + u'.');
    return QString(c.largura - t.size(), u'0') + t;
}

QString texto(const ValorCampo &v)
{
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    if (const auto *n = std::get_if<qint64>(&v))
        return QString::number(*n);
    return std::get<Dinheiro>(v).paraDecimal();
}

QString formatar(const Layout &l, const Campo &c, const ValorCampo &v, ModoTexto modo)
{
    switch (c.tipo) {
    case Tipo::Literal: {
        const QString t = c.literal ? QString::fromUtf16(c.literal) : QString();
        return t + QString(c.largura - t.size(), u' ');
    }
    case Tipo::Texto: {
        QString t = texto(v);
        // a line break inside a field would split the record in two
        if (t.contains(u'\r') || t.contains(u'\n'))
            throw ErroCampo(QStringLiteral("O texto do campo ") + nomeDoCampo(l, c)
                            + QStringLiteral(" contém uma quebra de linha e não pode ser gravado."));
        if (c.opcoes & Cortar) {
            t.truncate(c.largura);
            if ((c.opcoes & AparaAoCortar) && modo == ModoTexto::Transmissao)
                t = t.trimmed();
        } else if (t.size() > c.largura) {
            throw ErroCampo(QStringLiteral("O texto '") + t + QStringLiteral("' tem mais de ") + QString::number(c.largura)
                            + QStringLiteral(" caracteres e não cabe no campo ") + nomeDoCampo(l, c) + u'.');
        }
        return t + QString(c.largura - t.size(), u' ');
    }
    case Tipo::Numero: {
        qint64 n = 0;
        if (const auto *i = std::get_if<qint64>(&v))
            n = *i;
        else if (auto lido = lerInteiro(texto(v).trimmed()))
            n = *lido; // a value that cannot be read as a number is written as zeros
        return digitos(l, c, n, QString::number(n));
    }
    case Tipo::Valor: {
        // Any alternative other than Dinheiro is written as zero cents.
        const Dinheiro d = std::holds_alternative<Dinheiro>(v) ? std::get<Dinheiro>(v) : Dinheiro();
        return digitos(l, c, d.centavosArredondados(), d.formatado());
    }
    case Tipo::Data:
        return dataParaArquivo(texto(v));
    case Tipo::Flag:
        // Unlike flagDoArquivo, only an upper-case S after trimming writes S.
        return texto(v).trimmed() == u"S" ? QStringLiteral("S") : QStringLiteral("N");
    }
    return QString(c.largura, u' ');
}

} // namespace

QString escreverRegistro(const Layout &l, const Valores &valores, ModoTexto modo)
{
    QString r;
    r.reserve(l.tamanho);
    for (const Campo &c : l.campos) {
        // Each field must start where the previous one ended, and the record must end at the
        // layout's length; these are debug assertions only.
        Q_ASSERT(r.size() == c.posicao - 1);
        r += formatar(l, c, em(valores, c.alvo), modo);
    }
    Q_ASSERT(r.size() == l.tamanho);
    return r;
}

} // namespace kemst::registro
