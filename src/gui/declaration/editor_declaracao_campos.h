#pragma once
// What the declaration editor's page builders and its screen code share: the amount
// fields of the "Valores" and "EC N° 87/15" pages and the read-only box.
#include "storage/registros.h"

#include <QString>

class QLineEdit;
class QWidget;

namespace kemst::editor {

inline const QString S = QStringLiteral("S");
inline const QString N = QStringLiteral("N");

// Editable amounts of the Values page, and the ones whose leaving recalculates.
struct CampoValor {
    int numero;
    const char *rotulo;
    Dinheiro Declaracao::*membro;
    bool leitura;
    bool recalcula;
};

inline const CampoValor camposValores[] = {
    {7, "7. Valor dos Produtos:", &Declaracao::produtos, false, true},
    {8, "8. Valor do IPI:", &Declaracao::ipi, false, true},
    {9, "9. Despesas Acessórias:", &Declaracao::despesas, false, true},
    {10, "10. Base de Cálculo do ICMS Próprio:", &Declaracao::baseProp, false, false},
    {11, "11. Valor do ICMS Próprio:", &Declaracao::icmsProp, false, false},
    {12, "12. Base de Cálculo do ICMS-ST:", &Declaracao::baseSubst, false, false},
    {13, "13. ICMS Retido por Substituição Tributária:", &Declaracao::retido, false, true},
    {14, "14. ICMS-ST de Devoluções de Mercadorias:", &Declaracao::devolucao, true, false},
    {15, "15. ICMS-ST de Ressarcimentos:", &Declaracao::ressarcim, true, false},
    {16, "16. Crédito do Período Anterior:", &Declaracao::crAnterior, false, true},
    {17, "17. Pagamentos Antecipados:", &Declaracao::autuacoes, false, true},
    {18, "18. Total do ICMS-ST Devido:", &Declaracao::devido, true, false},
    {19, "19. Repasse ICMS Retido por Refinarias / Complementos:", &Declaracao::repasse, false, true},
    {20, "20. Crédito para o Período Seguinte:", &Declaracao::crSeguinte, true, false},
    {21, "21. Total do ICMS-ST a Recolher:", &Declaracao::recolher, true, false},
    {39, "39. Repasse ICMS Retido por Outros Contribuintes:", &Declaracao::repasseOut, false, true},
};

struct CampoEC {
    int numero;
    Dinheiro Declaracao::*membro;
};
inline const CampoEC camposEC[] = {{-1, &Declaracao::icmsDevidoEc},
                                   {-2, &Declaracao::devolucoesEc},
                                   {-3, &Declaracao::pgtoAntEc},
                                   {-4, &Declaracao::totIcmsDevEc},
                                   {-5, &Declaracao::totIcmsAmpara}};

} // namespace kemst::editor
