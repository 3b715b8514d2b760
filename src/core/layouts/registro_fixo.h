#pragma once
// Fixed-width records described as data: each field is a position, a width, a format,
// the name the checks use in their messages and the value it carries. One parser reads
// a field out of a line; one writer builds a line from a table and a set of values.
#include "storage/dinheiro.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <variant>

namespace kemst::registro {

// What a field carries. Every value of a declaration record and of the annex records
// has one entry; Nenhum marks literal and reserved fields.
enum class Alvo : int {
    Nenhum = 0,
    // declaration
    Gmes, Gano, Gcgcte, SemMovimento, Retificacao,
    VencData1, VencData2, VencData3, VencData4, VencData5, VencData6,
    VencValor1, VencValor2, VencValor3, VencValor4, VencValor5, VencValor6,
    VencAmpara1, VencAmpara2, VencAmpara3, VencAmpara4, VencAmpara5, VencAmpara6,
    SiglaUF, Produtos, Ipi, Despesas, BaseProp, IcmsProp, BaseSubst, Retido, Devolucao, Ressarcim,
    CrAnterior, Autuacoes, Devido, Repasse, CrSeguinte, Recolher, Cnpj, NomeDeclarante, Cpf,
    CargoDeclarante, DddFone, NroFone, DddFax, NroFax, Email, Local, Data, Observacao, Distribuidor,
    Transferencia, QtdAnexo1, QtdAnexo2, QtdAnexo3, RepasseOut, Ec87, IcmsDevidoEc, DevolucoesEc,
    PgtoAntEc, TotIcmsDevEc, TotIcmsAmpara,
    // Annex I / II lines
    Numero, Serie, CgcteLinha, DataEmissao, ValorLinha,
    // Annex III lines
    DestCgcte, ValBaseCalculo, ValorIcms,
    // EC 87/15 lines
    DtVencIcms, ValIcmsPartilha, DtVencAmpara, ValIcmsAmpara,
    Total
};
constexpr int TotalAlvos = int(Alvo::Total);
constexpr Alvo mais(Alvo a, int k) { return Alvo(int(a) + k); }

// How a field is written and read.
enum class Tipo : unsigned char {
    Literal, // fixed text (record type, layout identification, reserved blanks)
    Texto,   // left-aligned, blank-filled
    Numero,  // whole number, zero-filled on the left, no sign
    Valor,   // amount in centavos, zero-filled on the left, no sign
    Data,    // YYYYMMDD in the record, DDMMYYYY stored; no date = zeros
    Flag,    // "S" or "N"
};

// Field checks of the own-system file (run in the order listed).
enum class Verificacao : unsigned char { Nenhuma, N, NMaiorQueZero, NCpf, NCnpj, B, D };

enum Opcao : unsigned char {
    Cortar = 1,        // only the first characters up to the width are written
    AparaAoCortar = 2, // in the transmission text the cut value is trimmed before filling
    ComoLido = 4,      // read without trimming
    Extensao = 8,      // checked only when the EC 87/15 flag position is not blank
    Cabecalho = 16,    // checked on its own before the other fields (period)
    LidoNoLongo = 32,  // an extension field read from every 1031-character record, so checked there too
};

struct Campo {
    int posicao;   // 1-based
    int largura;
    Tipo tipo;
    Alvo alvo;
    const char16_t *nome = nullptr; // name in messages; nullptr when not reported
    std::array<Verificacao, 2> verificacoes = {Verificacao::Nenhuma, Verificacao::Nenhuma};
    unsigned char opcoes = 0;
    const char16_t *literal = nullptr;
};

struct Layout {
    const char16_t *tipo; // "A0" ...
    int tamanho;          // length of a written record
    std::span<const Campo> campos;
};

// A value for the writer: text (Texto, Data as DDMMYYYY, Flag, Numero as text), a whole
// number (Numero) or an amount (Valor).
using ValorCampo = std::variant<QString, qint64, Dinheiro>;
using Valores = std::array<ValorCampo, TotalAlvos>;

inline ValorCampo &em(Valores &v, Alvo a) { return v[size_t(a)]; }
inline const ValorCampo &em(const Valores &v, Alvo a) { return v[size_t(a)]; }

// A value that has no room in its field (negative, or more digits than the width).
class ErroCampo : public std::runtime_error {
public:
    explicit ErroCampo(const QString &mensagem);
    const QString &mensagem() const { return mensagem_; }

private:
    QString mensagem_;
};

enum class ModoTexto { Transmissao, Exportacao };

// The field's characters as they stand in the line (empty past the end of the line).
QStringView lerCampo(QStringView linha, const Campo &campo);
// The record line: every field formatted and placed; the result has exactly l.tamanho
// characters. Throws ErroCampo when a value does not fit its field.
QString escreverRegistro(const Layout &l, const Valores &valores, ModoTexto modo);

// ---- conversions of the fields read from a file
// A whole number as the file's numeric fields are read: optional leading blanks, an
// optional sign, then digits only.
std::optional<qint64> lerInteiro(QStringView texto);
// YYYYMMDD → DDMMYYYY; "00000000" and blanks → "".
QString dataDoArquivo(QStringView texto);
// DDMMYYYY (as stored) → YYYYMMDD; empty → "00000000".
QString dataParaArquivo(const QString &armazenada);
// "S"/"s" → "S", anything else → "N".
QString flagDoArquivo(QStringView texto);

} // namespace kemst::registro
