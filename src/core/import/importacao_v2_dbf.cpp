/*
 * Reads the version-2 dBase tables read-only through the library's handle and turns their trimmed
 * text values into the typed values of this version. A table is first checked by
 * verificarCabecalhoDbf against the file's size. It is then opened with the library's error
 * messages silenced and a decoder chosen from its code page by nomeCodificacao. texto decodes each
 * value at once and refuses control characters. Conversions that receive an Origem throw
 * ErroLeitura naming the table, the 1-based record and the field, while the optional forms return
 * no value and leave the choice to the caller.
 */
#include "import/importacao_v2_dbf.h"

#include "storage/auxiliares.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <shapefil.h>

namespace kemst::importacao::v2 {

namespace {

// TabelaDbf stores the handle as void *, keeping the library's types out of its header; each call
// casts it back here.
DBFHandle handle(void *h) { return static_cast<DBFHandle>(h); }

// Empty text is refused, so callers for which blank has its own meaning test for it first. For
// example, in inteiroV2 a lone "-" leaves empty text after the sign and so gives no value.
bool soDigitos(QStringView t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Every conversion failure with an Origem ends here. o.registro is 0-based as the library numbers
// records, so 1 is added to match the 1-based numbering of RegistroIgnorado; the arguments fill %3
// with the table, %4 with the problem and %5 with the raw value.
[[noreturn]] void falhar(const Origem &o, const QString &valor, const QString &problema)
{
    throw ErroLeitura(QStringLiteral("O campo %1 do registro %2 de %3 %4: \"%5\".")
                          .arg(QString::fromLatin1(o.campo))
                          .arg(o.registro + 1)
                          .arg(o.tabela.nome(), problema, valor));
}

} // namespace

// The exact name is tried first; only when it is not a file are the folder's entries, hidden and
// system ones included, scanned for a case-insensitive match. If several names differ only in
// case, the first in listing order wins. An empty folder gives empty text rather than being
// resolved as the current directory.
QString acharArquivo(const QString &pasta, const QString &nome)
{
    if (pasta.isEmpty())
        return QString();
    const QString exato = QDir(pasta).filePath(nome);
    if (QFileInfo(exato).isFile())
        return exato;
    const QDir d(pasta);
    for (const QString &n : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return d.filePath(n);
    return QString();
}

QByteArray nomeCodificacao(const QString &codePage)
{
    const QString c = codePage.trimmed().toUpper();
    // The number after the prefix is read as decimal by toInt, so "LDID/87" gives 87, which no
    // case lists, and falls to windows-1252.
    if (c.startsWith(QStringLiteral("LDID/"))) {
        // the language drivers of dBase and its Windows successors
        switch (c.mid(5).toInt()) {
        case 0x01: return QByteArrayLiteral("IBM437");
        case 0x02: return QByteArrayLiteral("IBM850");
        case 0x24: return QByteArrayLiteral("IBM860");
        case 0x64: return QByteArrayLiteral("IBM852");
        case 0x65: return QByteArrayLiteral("IBM866");
        case 0x66: return QByteArrayLiteral("IBM865");
        case 0xC8: return QByteArrayLiteral("windows-1250");
        case 0xC9: return QByteArrayLiteral("windows-1251");
        default: return QByteArrayLiteral("windows-1252");
        }
    }
    // the text of a .cpg file: "850", "CP850", "IBM850", "1252", "UTF-8" ...
    QString n = c;
    // After uppercasing, the prefixes and spaces are stripped: "cp 850" becomes "CP 850", then
    // "850", then "IBM850"; "Windows-1252" becomes "1252", then "windows-1252"; an empty code page
    // falls through to windows-1252.
    n.remove(QStringLiteral("CP")).remove(QStringLiteral("IBM")).remove(QStringLiteral("WINDOWS-")).remove(u' ');
    if (n == u"437" || n == u"850" || n == u"860" || n == u"852" || n == u"866" || n == u"865")
        return "IBM" + n.toLatin1();
    if (n == u"1250" || n == u"1251" || n == u"1252")
        return "windows-" + n.toLatin1();
    if (n == u"UTF-8" || n == u"UTF8")
        return QByteArrayLiteral("UTF-8");
    return QByteArrayLiteral("windows-1252");
}

// Runs before the library opens the file, so a foreign or truncated file fails with a message
// naming it. The header is little-endian: the record count is in bytes 4 to 7, the header length
// in bytes 8 and 9, and the record length in bytes 10 and 11.
void verificarCabecalhoDbf(const QString &caminho)
{
    const QString nome = QDir::toNativeSeparators(caminho);
    QFile f(caminho);
    // Existence is tested before opening so a missing table gets the not-found text instead of the
    // open error.
    if (!QFileInfo(caminho).isFile())
        throw ErroLeitura(QStringLiteral("O arquivo %1 não foi encontrado.").arg(nome));
    if (!f.open(QIODevice::ReadOnly))
        throw ErroLeitura(QStringLiteral("Não foi possível ler a tabela %1: %2").arg(nome, f.errorString()));
    const QByteArray c = f.read(32);
    const qint64 tamanho = f.size();
    const auto invalido = [&] {
        return ErroLeitura(QStringLiteral("Não foi possível ler a tabela %1 (não é um arquivo dBase válido).").arg(nome));
    };
    if (c.size() < 32)
        throw invalido();
    const auto byte = [&](int k) { return quint64(quint8(c[k])); };
    const quint64 registros = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    const quint64 cabecalho = byte(8) | byte(9) << 8;
    const quint64 registro = byte(10) | byte(11) << 8;
    // a header holds its 32 bytes, one field descriptor at least and its terminator
    if (cabecalho < 32 + 32 + 1 || registro < 1 || cabecalho > quint64(tamanho))
        throw invalido();
    // The records the header announces must be in the file (a closing end-of-file byte
    // after them is usual); a header that announces more describes a damaged table.
    const quint64 cabem = (quint64(tamanho) - cabecalho) / registro;
    // For example, a 1,000-byte file with a 97-byte header and 50-byte records has room for (1000
    // − 97) / 50 = 18 records. A header announcing 19 is refused, while a trailing end-of-file
    // byte is absorbed by the integer division.
    if (registros > cabem)
        throw ErroLeitura(QStringLiteral("A tabela %1 está danificada: o cabeçalho anuncia %2 registro(s) de %3 bytes, mas o "
                                         "arquivo, com %4 bytes, tem lugar para %5.")
                              .arg(nome)
                              .arg(registros)
                              .arg(registro)
                              .arg(tamanho)
                              .arg(cabem));
}

namespace {

// The library's messages (one "fread failed" per unreadable record) are not for the
// user: each failed read is reported by the import, counted.
void semMensagem(const char *) {}

} // namespace

// The header check comes first, so the library only opens files that passed it. The error hook is
// replaced before opening so that none of its messages reach the user.
TabelaDbf::TabelaDbf(const QString &caminho) : nome_(QFileInfo(caminho).fileName())
{
    verificarCabecalhoDbf(caminho);
    SAHooks ganchos;
    SASetupDefaultHooks(&ganchos);
    ganchos.Error = semMensagem;
    // "rb": the library never writes to a table opened so
    h_ = DBFOpenLL(QFile::encodeName(caminho).constData(), "rb", &ganchos);
    if (!h_)
        throw ErroLeitura(QStringLiteral("Não foi possível ler a tabela %1 (não é um arquivo dBase válido).")
                              .arg(QDir::toNativeSeparators(caminho)));
    // The count the header announces, which verificarCabecalhoDbf has shown fits in the file.
    registros_ = DBFGetRecordCount(handle(h_));
    const char *cp = DBFGetCodePage(handle(h_));
    // A null code page reaches nomeCodificacao as empty text and gets windows-1252; the check
    // below covers a name the Qt build cannot decode.
    decodificador_ = QStringDecoder(nomeCodificacao(cp ? QString::fromLatin1(cp) : QString()).constData());
    if (!decodificador_.isValid())
        decodificador_ = QStringDecoder("windows-1252");
}

TabelaDbf::~TabelaDbf()
{
    if (h_)
        DBFClose(handle(h_));
}

bool TabelaDbf::apagado(int registro) const { return DBFIsRecordDeleted(handle(h_), registro) != 0; }

// The Campos* structures call this once per table, so a missing field stops the step before any
// record is read.
int TabelaDbf::campo(const char *nome) const
{
    const int k = DBFGetFieldIndex(handle(h_), nome);
    if (k < 0)
        throw ErroLeitura(QStringLiteral("A tabela %1 não tem o campo %2.").arg(nome_, QString::fromLatin1(nome)));
    return k;
}

QString TabelaDbf::texto(int registro, int campo, bool quebrasDeLinha) const
{
    // the library hands out a buffer of its own, trimmed; decode it at once
    const char *v = DBFReadStringAttribute(handle(h_), registro, campo);
    // A null buffer means the record itself could not be read. It is thrown as
    // ErroRegistroIlegivel, apart from a bad value, so unreadable records can be counted on their
    // own.
    if (!v)
        throw ErroRegistroIlegivel(QStringLiteral("Não foi possível ler o registro %1 de %2.").arg(registro + 1).arg(nome_));
    const QString t = QString(decodificador_.decode(QByteArrayView(v))).trimmed();
    // The check runs after trimming, which removes whitespace controls only at the ends. "AB\tC"
    // is refused with U+0009, while "ABC\n" becomes "ABC" and passes.
    for (QChar ch : t) {
        const char16_t u = ch.unicode();
        if ((u < 0x20 || u == 0x7F) && !(quebrasDeLinha && (u == u'\r' || u == u'\n'))) {
            // The field's name is fetched only here, when a message needs it.
            char nomeCampo[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(handle(h_), campo, nomeCampo, nullptr, nullptr);
            throw ErroCaractereControle(QStringLiteral("O campo %1 do registro %2 de %3 contém um caractere de controle "
                                                       "(U+%4), que não pode ser gravado.")
                                            .arg(QString::fromLatin1(nomeCampo))
                                            .arg(registro + 1)
                                            .arg(nome_)
                                            .arg(QStringLiteral("%1").arg(uint(u), 4, 16, QChar(u'0')).toUpper()));
        }
    }
    return t;
}

// ------------------------------------------------------------------ conversions

QString dataV2(const QString &aaaammdd)
{
    const QString t = aaaammdd.trimmed();
    // Only eight digits are accepted. "20030215" builds QDate(2003, 2, 15) before DataParaTexto
    // formats it, while "2003021" or "2003-2-15" give empty text.
    if (t.size() != 8 || !soDigitos(t))
        return QString();
    const QDate d(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
    return DataParaTexto(d);
}

QString logicoV2(const QString &valor)
{
    const QString t = valor.trimmed();
    return (t == u"T" || t == u"t" || t == u"Y" || t == u"y") ? QStringLiteral("S") : QStringLiteral("N");
}

std::optional<qint64> inteiroV2(const QString &valor)
{
    // The sign is taken off first, then a fraction made only of zeros. " -12.00 " gives -12, "12."
    // gives 12, and "12.50" gives no value; blank reads 0 before any of this.
    QStringView t = QStringView(valor).trimmed();
    if (t.isEmpty())
        return 0;
    bool negativo = false;
    if (t.front() == u'-' || t.front() == u'+') {
        negativo = t.front() == u'-';
        t = t.mid(1);
    }
    const qsizetype ponto = t.indexOf(u'.');
    if (ponto >= 0) {
        for (QChar c : t.mid(ponto + 1))
            if (c != u'0')
                return std::nullopt;
        t = t.left(ponto);
    }
    // At most 18 digits keeps the value inside qint64, whose largest value is about 9.2 × 10^18.
    if (!soDigitos(t) || t.size() > 18)
        return std::nullopt;
    const qint64 n = t.toLongLong();
    return negativo ? -n : n;
}

qint64 inteiroV2(const QString &valor, const Origem &o)
{
    const auto n = inteiroV2(valor);
    if (!n)
        falhar(o, valor, QStringLiteral("não é um número inteiro"));
    return *n;
}

std::optional<Dinheiro> dinheiroV2(const QString &valor)
{
    const QString t = valor.trimmed();
    if (t.isEmpty())
        return Dinheiro();
    // only plain decimals with a point: what a numeric field holds
    for (QChar c : t)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+'))
            return std::nullopt;
    return Dinheiro::deDecimal(t);
}

Dinheiro dinheiroV2(const QString &valor, const Origem &o)
{
    const auto d = dinheiroV2(valor);
    if (!d)
        falhar(o, valor, QStringLiteral("não é um valor"));
    return *d;
}

qint64 identificadorV2(const QString &valor, const Origem &o)
{
    const QString t = valor.trimmed();
    // Blank is an error of its own because a CPF or CNPJ must be present. toLongLong drops leading
    // zeros, so "00012" is stored as 12.
    if (t.isEmpty())
        throw ErroLeitura(QStringLiteral("O campo %1 do registro %2 de %3 está em branco.")
                              .arg(QString::fromLatin1(o.campo))
                              .arg(o.registro + 1)
                              .arg(o.tabela.nome()));
    if (!soDigitos(t) || t.size() > 18)
        falhar(o, valor, QStringLiteral("não é um número"));
    return t.toLongLong();
}

std::optional<qint64> opcionalV2(const QString &valor, const Origem &o)
{
    const QString t = valor.trimmed();
    // Blank gives no value, which is written as NULL, but any other non-digit text fails the
    // record.
    if (t.isEmpty())
        return std::nullopt;
    if (!soDigitos(t) || t.size() > 18)
        falhar(o, valor, QStringLiteral("não é um número"));
    return t.toLongLong();
}

int ufV2(const QString &sigla, const Origem &o)
{
    // The abbreviation is trimmed before the lookup, and UFValida alone decides whether the code
    // it gives is accepted.
    const int codigo = CodigoDaUF(sigla.trimmed());
    if (!UFValida(codigo))
        falhar(o, sigla, QStringLiteral("não é uma Unidade Federativa conhecida"));
    return codigo;
}

QString transferiuV2(const QString &valor)
{
    // A value that is not an integer reads as 0 here, so it becomes "N" instead of failing the
    // record.
    return inteiroV2(valor).value_or(0) == 1 ? QStringLiteral("S") : QStringLiteral("N");
}

QString distribuidV2(const QString &valor)
{
    return inteiroV2(valor).value_or(0) == 2 ? QStringLiteral("S") : QStringLiteral("N");
}

QString numeroNotaV2(const QString &valor, const Origem &o)
{
    // Parsing and reprinting drops leading zeros and zero decimals: "000123" gives "123" and
    // "12.0" gives "12".
    return QString::number(inteiroV2(valor, o));
}

} // namespace kemst::importacao::v2
