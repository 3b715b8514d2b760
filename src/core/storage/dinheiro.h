#pragma once
// Exact money: the amount times 10 000 in a 64-bit integer. Sums and
// differences are exact; no calculation rounds to two decimals.
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace kemst {

class Dinheiro {
public:
    static constexpr int64_t Escala = 10000;

    constexpr Dinheiro() = default;
    static constexpr Dinheiro deBruto(int64_t decimosMilesimos) { Dinheiro d; d.v_ = decimosMilesimos; return d; }
    static constexpr Dinheiro deCentavos(int64_t centavos) { return deBruto(centavos * 100); }
    static constexpr Dinheiro deReais(int64_t reais) { return deBruto(reais * Escala); }

    // Reads "1.234,56", "1234,56", "1234.56", "-3", " 7,5 ". With a comma present the
    // points are thousands separators; without one a single point is the decimal point.
    // More than four decimals round half to even. Returns nothing on anything else.
    static std::optional<Dinheiro> deTexto(const QString &texto);
    // Reads a plain decimal with point ("1234.5678"), as stored or as fixed-width fields
    // are converted; the same rounding.
    static std::optional<Dinheiro> deDecimal(const QString &texto);

    constexpr int64_t bruto() const { return v_; }
    // Whole centavos, half away from zero (what a two-decimal display shows).
    int64_t centavosArredondados() const;

    // "#,##0.00" with pt-BR separators: 1.234,56 ; -0,50
    QString formatado() const;
    // "#0.00" with decimal comma: 1234,56
    QString paraEdicao() const;
    // plain "1234.5678" (four decimals, point), for messages and debugging
    QString paraDecimal() const;

    constexpr bool zero() const { return v_ == 0; }
    constexpr bool negativo() const { return v_ < 0; }

    constexpr Dinheiro operator+(Dinheiro o) const { return deBruto(v_ + o.v_); }
    constexpr Dinheiro operator-(Dinheiro o) const { return deBruto(v_ - o.v_); }
    constexpr Dinheiro operator-() const { return deBruto(-v_); }
    constexpr Dinheiro &operator+=(Dinheiro o) { v_ += o.v_; return *this; }
    constexpr Dinheiro &operator-=(Dinheiro o) { v_ -= o.v_; return *this; }
    constexpr auto operator<=>(const Dinheiro &) const = default;

private:
    int64_t v_ = 0;
};

} // namespace kemst
