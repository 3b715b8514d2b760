#pragma once
// The dBase III tables of version 2, read-only and field by field by name, and the
// conversions of their values into the columns of this version.
#include "storage/dinheiro.h"

#include <QString>
#include <QStringDecoder>
#include <optional>
#include <stdexcept>

namespace kemst::importacao::v2 {

// A table that cannot be opened or read, or a value that cannot be converted. The text
// says which file, record and field, in Portuguese.
class ErroLeitura : public std::runtime_error {
public:
    explicit ErroLeitura(const QString &texto) : std::runtime_error(texto.toStdString()), texto_(texto) {}
    const QString &texto() const { return texto_; }

private:
    QString texto_;
};

// A record that the table announces but that cannot be read from the file (the disk or
// the file failed under the reading).
class ErroRegistroIlegivel : public ErroLeitura {
public:
    using ErroLeitura::ErroLeitura;
};

// A text value holding a control character (NUL, line feed, escape...): no field of the
// declarations or registers may hold one.
class ErroCaractereControle : public ErroLeitura {
public:
    using ErroLeitura::ErroLeitura;
};

// The header of a dBase table against the file's size: throws ErroLeitura when the file
// is not a dBase table or cannot hold the records its header announces.
void verificarCabecalhoDbf(const QString &caminho);

// The file of that name in the folder, whatever the case of its letters ("KEMST.DBF",
// "kemst.dbf"); empty when there is none.
QString acharArquivo(const QString &pasta, const QString &nome);

// The text decoder of a table's code page as the library reports it ("LDID/87" from the
// header's language driver byte, or the text of a .cpg file); Windows-1252 when unknown.
QByteArray nomeCodificacao(const QString &codePage);

class TabelaDbf {
public:
    // Opens the table read-only, after its header was checked against the file's size
    // (verificarCabecalhoDbf); throws ErroLeitura.
    explicit TabelaDbf(const QString &caminho);
    ~TabelaDbf();
    TabelaDbf(const TabelaDbf &) = delete;
    TabelaDbf &operator=(const TabelaDbf &) = delete;

    int registros() const { return registros_; }
    bool apagado(int registro) const;
    // Index of a field by name (without regard to case); throws ErroLeitura when absent.
    int campo(const char *nome) const;
    // The value decoded from the table's code page, without leading and trailing blanks.
    // Throws ErroRegistroIlegivel when the record cannot be read, and ErroCaractereControle
    // when the value holds a control character (line breaks are let through only with
    // quebrasDeLinha, for the declaration's complementary information).
    QString texto(int registro, int campo, bool quebrasDeLinha = false) const;
    const QString &nome() const { return nome_; }

private:
    void *h_ = nullptr;
    QString nome_;
    int registros_ = 0;
    mutable QStringDecoder decodificador_;
};

// Where a value came from, for the messages of a failed conversion.
struct Origem {
    const TabelaDbf &tabela;
    int registro;
    const char *campo;
};

// ---- conversions (a failed one throws ErroLeitura naming its origin)

// "YYYYMMDD" → "DDMMYYYY"; years 1 to 9 become 2001 to 2009; blank or impossible → "".
QString dataV2(const QString &aaaammdd);
// Logical: true ("T", "t", "Y", "y") → "S", anything else → "N".
QString logicoV2(const QString &valor);
// An integer field; blank reads 0. Decimals must be zeros ("12.00").
std::optional<qint64> inteiroV2(const QString &valor);
qint64 inteiroV2(const QString &valor, const Origem &o);
// An amount exact to four decimals; blank reads 0.
std::optional<Dinheiro> dinheiroV2(const QString &valor);
Dinheiro dinheiroV2(const QString &valor, const Origem &o);
// A CPF or CNPJ: digits only, never blank.
qint64 identificadorV2(const QString &valor, const Origem &o);
// A phone, fax or postal code: blank → no value, else an integer.
std::optional<qint64> opcionalV2(const QString &valor, const Origem &o);
// A state abbreviation as its code; one that the table of states lacks is refused.
int ufV2(const QString &sigla, const Origem &o);
// TRANSFERIU: 1 → "S"; DISTRIBUID: 2 → "S"; any other value (blank included) → "N".
QString transferiuV2(const QString &valor);
QString distribuidV2(const QString &valor);
// The invoice number as its decimal text without leading zeros (blank reads "0").
QString numeroNotaV2(const QString &valor, const Origem &o);

} // namespace kemst::importacao::v2
