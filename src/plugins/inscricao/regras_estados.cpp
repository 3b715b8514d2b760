// Check-digit rules of the state registrations (inscrições estaduais).
//
// Every rule receives digits only. Lengths are exact: a number typed with one digit
// missing or one too many is refused. Where a state has issued two formats that are
// both in use, both are accepted (each with its own rule), as listed per state below.
// Fixed prefixes are enforced only where the state's rule defines them and no newer
// series with another prefix has been issued.
#include "regras_estados.h"

#include <array>
#include <initializer_list>
#include <string>

namespace kemst::inscricao {
namespace {

int digito(std::string_view s, std::size_t i) { return s[i] - '0'; }

// Sum of the first pesos.size() digits of s, each multiplied by its weight.
int somaPesos(std::string_view s, std::initializer_list<int> pesos)
{
    int soma = 0;
    std::size_t i = 0;
    for (int p : pesos)
        soma += digito(s, i++) * p;
    return soma;
}

// Sum of the first n digits with the weights 2, 3, ..., maximo, 2, 3, ... from the right.
int somaPesosCiclicos(std::string_view s, std::size_t n, int maximo)
{
    int soma = 0;
    int peso = 2;
    for (std::size_t k = n; k-- > 0;) {
        soma += digito(s, k) * peso;
        peso = peso == maximo ? 2 : peso + 1;
    }
    return soma;
}

// The usual modulus 11 digit: 11 minus the remainder, 0 when that gives 10 or 11
// (remainder 0 or 1).
int modulo11(int soma)
{
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// Modulus 11 where 10 and 11 become 0 and 1 (the digit is 11 minus the remainder,
// less 10 when it has two digits).
int modulo11MenosDez(int soma)
{
    const int d = 11 - soma % 11;
    return d >= 10 ? d - 10 : d;
}

bool confere(std::string_view s, std::size_t posicao, int dv) { return digito(s, posicao) == dv; }

bool comeca(std::string_view s, std::string_view prefixo) { return s.substr(0, prefixo.size()) == prefixo; }

long long valor(std::string_view s)
{
    long long v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

// --- the states -------------------------------------------------------------------------

// AC: 13 digits, prefix 01; two digits, weights 4 3 2 9 8 7 6 5 4 3 2 and
// 5 4 3 2 9 8 7 6 5 4 3 2, modulus 11.
bool ac(std::string_view s)
{
    if (s.size() != 13 || !comeca(s, "01"))
        return false;
    return confere(s, 11, modulo11(somaPesos(s, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})))
        && confere(s, 12, modulo11(somaPesos(s, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// AL: 9 digits, prefix 24; weights 9..2, the sum times 10 modulo 11, 10 becomes 0.
bool al(std::string_view s)
{
    if (s.size() != 9 || !comeca(s, "24"))
        return false;
    const int d = somaPesos(s, {9, 8, 7, 6, 5, 4, 3, 2}) * 10 % 11;
    return confere(s, 8, d == 10 ? 0 : d);
}

// AP: 9 digits, prefix 03. The first 8 digits choose two constants p and d:
// 03000001-03017000 p=5 d=0; 03017001-03019022 p=9 d=1; from 03019023 p=0 d=0.
// Digit = 11 - (p + weights 9..2) mod 11; 10 becomes 0, 11 becomes d.
bool ap(std::string_view s)
{
    if (s.size() != 9 || !comeca(s, "03"))
        return false;
    const long long base = valor(s.substr(0, 8));
    int p = 0, d = 0;
    if (base >= 3000001 && base <= 3017000) {
        p = 5;
    } else if (base >= 3017001 && base <= 3019022) {
        p = 9;
        d = 1;
    }
    int dv = 11 - (p + somaPesos(s, {9, 8, 7, 6, 5, 4, 3, 2})) % 11;
    if (dv == 10)
        dv = 0;
    else if (dv == 11)
        dv = d;
    return confere(s, 8, dv);
}

// AM: 9 digits, weights 9..2; a sum under 11 gives 11 - sum, otherwise the usual modulus 11.
bool am(std::string_view s)
{
    if (s.size() != 9)
        return false;
    const int soma = somaPesos(s, {9, 8, 7, 6, 5, 4, 3, 2});
    return confere(s, 8, soma < 11 ? 11 - soma : modulo11(soma));
}

// BA: 8 digits (6 + 2 check digits) or 9 digits (7 + 2). The first digit (8 digits) or the
// second digit (9 digits) chooses the modulus: 6, 7 or 9 modulus 11, any other modulus 10.
// The second check digit is computed first, over the base; the first over the base plus
// the second check digit. Modulus 10: 10 minus the remainder, 0 for remainder 0.
bool ba(std::string_view s)
{
    if (s.size() != 8 && s.size() != 9)
        return false;
    const std::size_t n = s.size() - 2; // base length
    const int escolha = digito(s, s.size() == 8 ? 0 : 1);
    const bool mod11 = escolha == 6 || escolha == 7 || escolha == 9;
    auto calcula = [mod11](int soma) {
        if (mod11)
            return modulo11(soma);
        const int r = soma % 10;
        return r == 0 ? 0 : 10 - r;
    };
    int soma2 = 0;
    for (std::size_t i = 0; i < n; ++i)
        soma2 += digito(s, i) * static_cast<int>(n + 1 - i);
    const int dv2 = calcula(soma2);
    int soma1 = dv2 * 2;
    for (std::size_t i = 0; i < n; ++i)
        soma1 += digito(s, i) * static_cast<int>(n + 2 - i);
    const int dv1 = calcula(soma1);
    return confere(s, n, dv1) && confere(s, n + 1, dv2);
}

// CE, ES, PB, PI, SC, SE (and MA, MS, PA with their prefixes): 9 digits, weights 9..2,
// usual modulus 11.
bool nove(std::string_view s)
{
    return s.size() == 9 && confere(s, 8, modulo11(somaPesos(s, {9, 8, 7, 6, 5, 4, 3, 2})));
}

// MA: the same with the prefix 12.
bool ma(std::string_view s) { return comeca(s, "12") && nove(s); }

// MS: the same with the prefix 28.
bool ms(std::string_view s) { return comeca(s, "28") && nove(s); }

// PA: the same with the prefix 15.
bool pa(std::string_view s) { return comeca(s, "15") && nove(s); }

// DF: 13 digits, two digits as in AC (weights 4 3 2 9 8 7 6 5 4 3 2, then one more).
// The series began with 07 and has moved on to 08, so the prefix is not checked.
bool df(std::string_view s)
{
    if (s.size() != 13)
        return false;
    return confere(s, 11, modulo11(somaPesos(s, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})))
        && confere(s, 12, modulo11(somaPesos(s, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// GO: 9 digits with the prefix 10, 11 or 15; weights 9..2; remainder 0 gives 0;
// remainder 1 gives 1 for the numbers 10103105 to 10119997 and 0 for the others;
// otherwise 11 minus the remainder.
bool go(std::string_view s)
{
    if (s.size() != 9)
        return false;
    const int prefixo = digito(s, 0) * 10 + digito(s, 1);
    if (prefixo != 10 && prefixo != 11 && prefixo != 15)
        return false;
    const int r = somaPesos(s, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    int dv = 11 - r;
    if (r == 0) {
        dv = 0;
    } else if (r == 1) {
        const long long base = valor(s.substr(0, 8));
        dv = base >= 10103105 && base <= 10119997 ? 1 : 0;
    }
    return confere(s, 8, dv);
}

// MT: 11 digits (10 + check digit); shorter numbers as issued (9 or 10 digits) are
// completed with zeros on the left. Weights 3 2 9 8 7 6 5 4 3 2, usual modulus 11.
bool mt(std::string_view s)
{
    if (s.size() < 9 || s.size() > 11)
        return false;
    const std::string n = std::string(11 - s.size(), '0') + std::string(s);
    return confere(n, 10, modulo11(somaPesos(n, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// MG: 13 digits: municipality (3), number (6), establishment (2), two check digits.
// First digit: a 0 is put after the municipality code; the 12 digits are multiplied by
// 1, 2, 1, 2, ... from the left; the digits of the products are added; the check digit
// brings the sum up to the next multiple of ten. Second digit: the 12 digits (without
// the inserted 0, with the first check digit) with weights 3 2 11 10 9 8 7 6 5 4 3 2,
// usual modulus 11.
bool mg(std::string_view s)
{
    if (s.size() != 13)
        return false;
    const std::string base = std::string(s.substr(0, 3)) + '0' + std::string(s.substr(3, 8));
    int soma = 0;
    for (std::size_t i = 0; i < base.size(); ++i) {
        const int produto = digito(base, i) * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    const int dv1 = (10 - soma % 10) % 10;
    if (!confere(s, 11, dv1))
        return false;
    return confere(s, 12, modulo11(somaPesos(s, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// PR: 10 digits (8 + 2): weights 3 2 7 6 5 4 3 2, then 4 3 2 7 6 5 4 3 2, usual modulus 11.
bool pr(std::string_view s)
{
    if (s.size() != 10)
        return false;
    return confere(s, 8, modulo11(somaPesos(s, {3, 2, 7, 6, 5, 4, 3, 2})))
        && confere(s, 9, modulo11(somaPesos(s, {4, 3, 2, 7, 6, 5, 4, 3, 2})));
}

// PE: the current 9-digit number (7 + 2): weights 8..2, then 9..2, usual modulus 11.
// Registrations of the former 14-digit series are still found on old records and are
// accepted: weights 5 4 3 2 1 9 8 7 6 5 4 3 2 over 13 digits, 11 minus the remainder,
// less 10 when it has two digits.
bool pe(std::string_view s)
{
    if (s.size() == 9) {
        return confere(s, 7, modulo11(somaPesos(s, {8, 7, 6, 5, 4, 3, 2})))
            && confere(s, 8, modulo11(somaPesos(s, {9, 8, 7, 6, 5, 4, 3, 2})));
    }
    if (s.size() == 14)
        return confere(s, 13, modulo11MenosDez(somaPesos(s, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2})));
    return false;
}

// RJ: 8 digits, weights 2 7 6 5 4 3 2, usual modulus 11.
bool rj(std::string_view s)
{
    return s.size() == 8 && confere(s, 7, modulo11(somaPesos(s, {2, 7, 6, 5, 4, 3, 2})));
}

// RN: prefix 20; 9 digits (weights 9..2) or 10 digits (weights 10..2); the sum times 10
// modulo 11, 10 becomes 0.
bool rn(std::string_view s)
{
    if ((s.size() != 9 && s.size() != 10) || !comeca(s, "20"))
        return false;
    int soma = 0;
    const std::size_t n = s.size() - 1;
    for (std::size_t i = 0; i < n; ++i)
        soma += digito(s, i) * static_cast<int>(n + 1 - i);
    const int d = soma * 10 % 11;
    return confere(s, n, d == 10 ? 0 : d);
}

// RS: 10 digits, weights 2 9 8 7 6 5 4 3 2, usual modulus 11.
bool rs(std::string_view s)
{
    return s.size() == 10 && confere(s, 9, modulo11(somaPesos(s, {2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// RO: 14 digits, weights 6 5 4 3 2 9 8 7 6 5 4 3 2, 11 minus the remainder, less 10 when
// it has two digits. (The 9-digit series was replaced by this one in 2000.)
bool ro(std::string_view s)
{
    return s.size() == 14
        && confere(s, 13, modulo11MenosDez(somaPesos(s, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// RR: 9 digits, prefix 24; weights 1 2 3 4 5 6 7 8, the digit is the sum modulo 9.
bool rr(std::string_view s)
{
    return s.size() == 9 && comeca(s, "24") && confere(s, 8, somaPesos(s, {1, 2, 3, 4, 5, 6, 7, 8}) % 9);
}

// SP, industry and commerce: 12 digits. The 9th digit: weights 1 3 4 5 6 7 8 10 over the
// first 8; the 12th: weights 3 2 10 9 8 7 6 5 4 3 2 over the first 11; in both the digit
// is the last figure of the remainder modulo 11 (10 gives 0). The rural producer's
// registration begins with the letter "P" and is refused here like any text with letters.
bool sp(std::string_view s)
{
    if (s.size() != 12)
        return false;
    return confere(s, 8, somaPesos(s, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10)
        && confere(s, 11, somaPesos(s, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10);
}

// TO: the current 9-digit number (weights 9..2, usual modulus 11) and the former 11-digit
// one, whose 3rd and 4th digits give the kind of taxpayer (01, 02, 03 or 99) and are left
// out of the computation.
bool to(std::string_view s)
{
    if (s.size() == 9)
        return nove(s);
    if (s.size() != 11)
        return false;
    const std::string_view tipo = s.substr(2, 2);
    if (tipo != "01" && tipo != "02" && tipo != "03" && tipo != "99")
        return false;
    const std::string semTipo = std::string(s.substr(0, 2)) + std::string(s.substr(4));
    return nove(semTipo);
}

// QX, our home state: 10 digits, the last a check digit over the first 9 with the weights
// 2, 3, ..., 9, 2 taken from the right (2 9 8 7 6 5 4 3 2 from the left), usual modulus 11
// (11 minus the remainder; 10 and 11 become 0). The "900" series and the minimum length
// rule of QX taxpayers are applied by the programs, not here.
bool qx(std::string_view s)
{
    return s.size() == 10 && confere(s, 9, modulo11(somaPesosCiclicos(s, 9, 9)));
}

struct Regra {
    std::string_view sigla;
    bool (*valida)(std::string_view);
};

constexpr std::array<Regra, 28> regras{{
    {"AC", ac}, {"AL", al}, {"AM", am}, {"AP", ap}, {"BA", ba}, {"CE", nove}, {"DF", df},
    {"ES", nove}, {"GO", go}, {"MA", ma}, {"MG", mg}, {"MS", ms}, {"MT", mt}, {"PA", pa},
    {"PB", nove}, {"PE", pe}, {"PI", nove}, {"PR", pr}, {"RJ", rj}, {"RN", rn}, {"RO", ro},
    {"RR", rr}, {"RS", rs}, {"SC", nove}, {"SE", nove}, {"SP", sp}, {"TO", to}, {"QX", qx},
}};

const Regra *regraDe(std::string_view sigla)
{
    for (const Regra &r : regras) {
        if (r.sigla == sigla)
            return &r;
    }
    return nullptr;
}

} // namespace

bool ufConhecida(std::string_view sigla) { return regraDe(sigla) != nullptr; }

bool validaPorEstado(std::string_view digitos, std::string_view sigla)
{
    const Regra *r = regraDe(sigla);
    return r != nullptr && r->valida(digitos);
}

} // namespace kemst::inscricao
