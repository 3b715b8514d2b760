#include "storage/dinheiro.h"

#include <QStringList>
#include <cstdlib>
#include <limits>

namespace kemst {

namespace {

// digits of the integer part, digits of the fraction, sign; no separators left.
std::optional<Dinheiro> montar(bool negativo, const QString &inteira, const QString &fracao)
{
    if (inteira.isEmpty() && fracao.isEmpty())
        return std::nullopt;
    for (QChar c : inteira + fracao)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    QString i = inteira;
    while (i.size() > 1 && i.front() == u'0')
        i.remove(0, 1);
    if (i.size() > 14)
        return std::nullopt; // beyond what NUMERIC(18,4) holds
    int64_t valor = 0;
    for (QChar c : i)
        valor = valor * 10 + (c.unicode() - u'0');
    QString f = fracao;
    int64_t frac = 0;
    for (int k = 0; k < 4; ++k)
        frac = frac * 10 + (k < f.size() ? f[k].unicode() - u'0' : 0);
    int64_t bruto = valor * Dinheiro::Escala + frac;
    if (f.size() > 4) {
        // half to even on the fifth decimal and beyond
        const int primeira = f[4].unicode() - u'0';
        bool resto = false;
        for (int k = 5; k < f.size(); ++k)
            if (f[k] != u'0')
                resto = true;
        if (primeira > 5 || (primeira == 5 && (resto || (bruto % 2) != 0)))
            ++bruto;
    }
    // the rounding may carry into a fifteenth integer digit
    if (bruto >= 100'000'000'000'000 * Dinheiro::Escala)
        return std::nullopt;
    return Dinheiro::deBruto(negativo ? -bruto : bruto);
}

std::optional<Dinheiro> separar(QString t, QChar decimal, QChar milhar)
{
    t = t.trimmed();
    bool negativo = false;
    if (t.startsWith(u'-')) {
        negativo = true;
        t.remove(0, 1);
    } else if (t.startsWith(u'+')) {
        t.remove(0, 1);
    }
    const int pos = t.indexOf(decimal);
    QString inteira = pos < 0 ? t : t.left(pos);
    QString fracao = pos < 0 ? QString() : t.mid(pos + 1);
    if (!milhar.isNull()) {
        // thousands separators only between groups of three digits
        if (inteira.contains(milhar)) {
            const QStringList grupos = inteira.split(milhar);
            for (int k = 1; k < grupos.size(); ++k)
                if (grupos[k].size() != 3)
                    return std::nullopt;
            if (grupos[0].isEmpty())
                return std::nullopt;
            inteira = grupos.join(QString());
        }
    }
    if (pos >= 0 && inteira.isEmpty())
        inteira = QStringLiteral("0");
    return montar(negativo, inteira, fracao);
}

QString agrupar(QString digitos)
{
    for (int k = digitos.size() - 3; k > 0; k -= 3)
        digitos.insert(k, u'.');
    return digitos;
}

} // namespace

std::optional<Dinheiro> Dinheiro::deTexto(const QString &texto)
{
    if (texto.contains(u','))
        return separar(texto, u',', u'.');
    if (texto.count(u'.') == 1)
        return separar(texto, u'.', QChar());
    return separar(texto, u',', u'.');
}

std::optional<Dinheiro> Dinheiro::deDecimal(const QString &texto)
{
    return separar(texto, u'.', QChar());
}

int64_t Dinheiro::centavosArredondados() const
{
    const int64_t a = v_ < 0 ? -v_ : v_;
    int64_t c = a / 100;
    if (a % 100 >= 50)
        ++c;
    return v_ < 0 ? -c : c;
}

static QString comDuasCasas(int64_t centavos, bool agrupado)
{
    const bool neg = centavos < 0;
    const uint64_t a = neg ? uint64_t(0) - uint64_t(centavos) : uint64_t(centavos);
    QString inteira = QString::number(a / 100);
    if (agrupado)
        inteira = agrupar(inteira);
    const QString r = inteira + u',' + QStringLiteral("%1").arg(a % 100, 2, 10, QChar(u'0'));
    return neg ? u'-' + r : r;
}

QString Dinheiro::formatado() const { return comDuasCasas(centavosArredondados(), true); }
QString Dinheiro::paraEdicao() const { return comDuasCasas(centavosArredondados(), false); }

QString Dinheiro::paraDecimal() const
{
    const bool neg = v_ < 0;
    const uint64_t a = neg ? uint64_t(0) - uint64_t(v_) : uint64_t(v_);
    const QString r = QString::number(a / Escala) + u'.' + QStringLiteral("%1").arg(a % Escala, 4, 10, QChar(u'0'));
    return neg ? u'-' + r : r;
}

} // namespace kemst
