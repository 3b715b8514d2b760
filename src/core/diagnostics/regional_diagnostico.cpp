// The user's regional values for the diagnostics, from Qt's locale and, for digit
// grouping, the C library's tables of the same locale.
#include "diagnostics/sistema_diagnostico.h"

#include <QLocale>

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace kemst::diag {

namespace {

// Windows language identifiers of the locales users of this program meet.
struct IdIdioma {
    QLocale::Language idioma;
    QLocale::Territory pais;
    quint16 id;
};
const IdIdioma IdsIdioma[] = {
    {QLocale::Portuguese, QLocale::Brazil, 0x0416},   {QLocale::Portuguese, QLocale::Portugal, 0x0816},
    {QLocale::English, QLocale::UnitedStates, 0x0409}, {QLocale::English, QLocale::UnitedKingdom, 0x0809},
    {QLocale::Spanish, QLocale::Spain, 0x0C0A},        {QLocale::Spanish, QLocale::Argentina, 0x2C0A},
    {QLocale::Spanish, QLocale::Mexico, 0x080A},       {QLocale::French, QLocale::France, 0x040C},
    {QLocale::German, QLocale::Germany, 0x0407},       {QLocale::Italian, QLocale::Italy, 0x0410},
};

// Replaces the no-break and narrow no-break spaces that Qt uses in some locales with an ordinary
// space. This lets the texts compare equal to patterns built with plain spaces.
QString semEspacoDuro(QString t)
{
    t.replace(QChar(0x00A0), u' ');
    t.replace(QChar(0x202F), u' ');
    return t;
}

// Windows writes grouping as "3;0" (groups of three, repeated).
QString agrupamentoDe(const QLocale &locale)
{
    // Opens the C locale of the same name, for example "pt_BR.UTF-8". When that locale is not
    // available, grouping is left empty.
    const QByteArray nome = locale.name().toLatin1() + ".UTF-8";
    locale_t c = ::newlocale(LC_ALL_MASK, nome.constData(), locale_t(nullptr));
    if (!c)
        return {};
    const char *g = ::nl_langinfo_l(GROUPING, c);
    QList<int> grupos;
    // Reads group sizes until the terminating NUL or CHAR_MAX. The freelocale call comes only
    // after this loop, because g points into the locale's data.
    for (; g && *g && *g != CHAR_MAX; ++g)
        grupos << int(*g);
    ::freelocale(c);
    // Drops trailing repeats, so {3,3} becomes {3} and gives "3;0", while {3,2} gives "3;2;0".
    while (grupos.size() > 1 && grupos.last() == grupos.at(grupos.size() - 2))
        grupos.removeLast();
    if (grupos.isEmpty())
        return {};
    QStringList t;
    for (int x : grupos)
        t << QString::number(x);
    return t.join(u';') + QStringLiteral(";0");
}

// Which of the patterns (built for one and one tenth) the locale's text is.
int modo(const QString &texto, const QStringList &padroes)
{
    const QString t = semEspacoDuro(texto);
    for (int k = 0; k < padroes.size(); ++k)
        if (t == padroes.at(k))
            return k;
    return -1;
}

QString textoModo(int m) { return m < 0 ? QString() : QString::number(m); }

// Gives the first character that is neither a letter nor a quote, for example ':' from "HH:mm:ss",
// or a null QChar when there is none.
QChar separadorDe(const QString &formato)
{
    for (QChar c : formato)
        if (!c.isLetter() && c != u'\'')
            return c;
    return {};
}

} // namespace

QString identificadorIdioma(const QLocale &locale)
{
    for (const IdIdioma &i : IdsIdioma)
        if (i.idioma == locale.language() && i.pais == locale.territory())
            return QStringLiteral("%1").arg(i.id, 4, 16, QLatin1Char('0')).toUpper();
    return {};
}

InfoRegional regionalDe(const QLocale &l)
{
    InfoRegional r;
    r.idIdioma = identificadorIdioma(l);
    r.nomeIdioma = l.nativeLanguageName() + QStringLiteral(" (") + l.nativeTerritoryName() + u')';
    r.nomePais = l.nativeTerritoryName();
    r.sinalPositivo = l.positiveSign();
    r.sinalNegativo = l.negativeSign();

    // the list separator follows the decimal symbol (";" where the comma is decimal)
    r.separadorLista = l.decimalPoint() == u',' ? QStringLiteral(";") : QStringLiteral(",");
    r.sistemaMedidas = l.measurementSystem() == QLocale::MetricSystem ? QStringLiteral("0") : QStringLiteral("1");
    r.simboloDecimal = l.decimalPoint();
    r.simboloAgrupamento = semEspacoDuro(l.groupSeparator());
    r.agrupamento = agrupamentoDe(l);
    // Formats 0.5 with one decimal and checks whether the text starts with the locale's zero,
    // giving "1" for "0.5" and "0" for ".5".
    r.zerosEsquerda = l.toString(0.5, 'f', 1).startsWith(l.zeroDigit()) ? QStringLiteral("1") : QStringLiteral("0");
    {
        const QString d = l.decimalPoint(), m = l.negativeSign();
        // The index of the pattern is the mode, so "-1.1" matches the second entry and gives "1",
        // while "(1.1)" gives "0".
        r.modoNegativo = textoModo(modo(l.toString(-1.1, 'f', 1),
                                        {u'(' + QStringLiteral("1") + d + QStringLiteral("1)"), m + u'1' + d + u'1',
                                         m + QStringLiteral(" 1") + d + u'1', u'1' + d + u'1' + m,
                                         u'1' + d + QStringLiteral("1 ") + m}));
    }
    for (int k = 0; k < 10; ++k)
        r.digitos += l.toString(k);

    // currency: Qt writes money with the number separators
    const QString s = l.currencySymbol(QLocale::CurrencySymbol).trimmed();
    const QString d = l.decimalPoint();
    const QString m = l.negativeSign().trimmed();
    r.simboloMoeda = l.currencySymbol(QLocale::CurrencySymbol);
    r.decimalMoeda = d;
    r.agrupamentoMoedaSimbolo = semEspacoDuro(l.groupSeparator());
    r.agrupamentoMoeda = r.agrupamento;
    {
        const QString um = semEspacoDuro(l.toCurrencyString(1.0));
        const qsizetype i = um.lastIndexOf(d);
        int casas = 0;
        // Counts the digits after the last decimal symbol of one unit of money. "R$ 1,00" gives 2,
        // and a text without the symbol gives 0.
        for (qsizetype k = i + 1; i >= 0 && k < um.size() && um.at(k).isDigit(); ++k)
            ++casas;
        r.casasMoeda = QString::number(casas);
        // numbers have no decimal count of their own here: the locale's money count stands for it
        r.casasDecimais = r.casasMoeda;
    }
    const QString n = u'1' + d + u'1';
    // Hard spaces in the locale's text are plain here because modo cleans them. A text like "R$
    // 1,1" therefore matches the third pattern and gives "2".
    r.modoMoedaPositivo = textoModo(modo(l.toCurrencyString(1.1, s, 1), {s + n, n + s, s + u' ' + n, n + u' ' + s}));
    r.modoMoedaNegativo = textoModo(modo(
        l.toCurrencyString(-1.1, s, 1),
        {u'(' + s + n + u')', m + s + n, s + m + n, s + n + m, u'(' + n + s + u')', m + n + s, n + m + s, n + s + m,
         m + n + u' ' + s, m + s + u' ' + n, n + u' ' + s + m, s + u' ' + n + m, s + u' ' + m + n, n + m + u' ' + s,
         u'(' + s + u' ' + n + u')', u'(' + n + u' ' + s + u')'}));

    const QString curta = l.dateFormat(QLocale::ShortFormat);
    const QString hora = l.timeFormat(QLocale::LongFormat);
    r.separadorData = separadorDe(curta);
    r.separadorHora = separadorDe(hora);
    r.dataAbreviada = curta;
    r.dataExtenso = l.dateFormat(QLocale::LongFormat);
    r.formatoHora = hora;
    // An 'H' in the long time format means a 24-hour clock, giving "1"; otherwise the result is
    // "0".
    r.tipoHora = hora.contains(u'H') ? QStringLiteral("1") : QStringLiteral("0");
    r.horaZeros = (hora.contains(QStringLiteral("HH")) || hora.contains(QStringLiteral("hh"))) ? QStringLiteral("1")
                                                                                                 : QStringLiteral("0");
    r.diaZeros = curta.contains(QStringLiteral("dd")) ? QStringLiteral("1") : QStringLiteral("0");
    r.mesZeros = curta.contains(QStringLiteral("MM")) ? QStringLiteral("1") : QStringLiteral("0");
    r.simboloAm = l.amText();
    r.simboloPm = l.pmText();
    return r;
}

} // namespace kemst::diag
