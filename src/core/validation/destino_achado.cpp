/*
 * Maps a finding's code to the spot in the declaration editor it concerns, so the editor can open
 * that page and focus that field or annex window. Codes are first sorted by their hundreds (whole
 * families share one place, the annex ones also carrying the line's registration), then the header
 * and totals codes are matched one by one, and anything unmatched lands on the identification page
 * alone.
 */
#include "validation/destino_achado.h"

namespace kemst {

namespace {

// Builds a target from a page, an optional object name (read as Latin-1) and an annex number; an
// empty name means the page only and annex 0 means no annex window.
DestinoAchado em(DestinoAchado::Pagina p, const char *campo = "", int anexo = 0)
{
    DestinoAchado d;
    d.pagina = p;
    d.campo = QString::fromLatin1(campo);
    d.anexo = anexo;
    return d;
}

// Object name of a numbered value field: valor(14) gives "edtValor14".
QString valor(int campo) { return QStringLiteral("edtValor%1").arg(campo); }

} // namespace

DestinoAchado destinoDoAchado(int codigo, const QString &adicional)
{
    using P = DestinoAchado;
    DestinoAchado d;
    // Families 1, 2 and 4 to 7 are decided here by hundreds alone; family 3 and any other code
    // fall through to the exact match below.
    switch (codigo / 100) {
    case 1: return em(P::Identificacao); // the taxpayer's data, read-only here
    case 2: return em(P::Identificacao, "cmbCPF");
    case 4:
    case 5:
    case 6:
        // Annex number is hundreds minus 3: 412 gives annex 1 on the values page with "btnAnexo1",
        // 512 annex 2, and 6xx annex 3 on the complement page.
        d = em(codigo / 100 == 6 ? P::Complemento : P::Valores,
               codigo / 100 == 4   ? "btnAnexo1"
               : codigo / 100 == 5 ? "btnAnexo2"
                                   : "btnAnexo3",
               codigo / 100 - 3);
        // Only these three codes store the annex line's registration as their complement, so only
        // they can point at one line; it is trimmed to match the stored line.
        if (codigo == 404 || codigo == 504 || codigo == 601)
            d.inscricaoLinha = adicional.trimmed();
        return d;
    // Code 710 points at the EC 87/15 total field with no annex window; every other 7xx opens the
    // EC 87/15 annex window (annex 4).
    case 7: return codigo == 710 ? em(P::EC87, "edtValorEC4") : em(P::EC87, "btnAnexoEC87", 4);
    default: break;
    }
    switch (codigo) {
    case 309:
    case 310:
    case 311: return em(P::Identificacao, "cmbCPF");
    case 312: return em(P::Identificacao, "edtLocal");
    case 313:
    case 314:
    case 315: return em(P::Identificacao, "edtData");
    case 316: return em(P::Identificacao, "chkRetificacao");
    case 317:
    case 356: return em(P::Identificacao, "chkSemMovimento");
    case 318: return em(P::Complemento, "cmbCampo37");
    case 319: return em(P::Complemento, "cmbCampo38");
    // Same field as 319 but also names annex 3 for the window.
    case 357: return em(P::Complemento, "cmbCampo38", 3);
    case 320: return em(P::Complemento, "memObservacao");
    case 321:
    case 322:
    case 323:
    case 324:
    case 325:
    case 361: return em(P::Valores, "btnVencimentos");
    case 326:
        // Codes 326 to 368 point at numbered value fields; several codes share a field, e.g. 333
        // and 358 both land on "edtValor14".
        d = em(P::Valores);
        d.campo = valor(7);
        return d;
    case 327:
        d = em(P::Valores);
        d.campo = valor(8);
        return d;
    case 328:
        d = em(P::Valores);
        d.campo = valor(9);
        return d;
    case 329:
        d = em(P::Valores);
        d.campo = valor(10);
        return d;
    case 330:
        d = em(P::Valores);
        d.campo = valor(11);
        return d;
    case 331:
        d = em(P::Valores);
        d.campo = valor(12);
        return d;
    case 332:
        d = em(P::Valores);
        d.campo = valor(13);
        return d;
    case 333:
    case 358:
        d = em(P::Valores);
        d.campo = valor(14);
        return d;
    case 334:
    case 359:
        d = em(P::Valores);
        d.campo = valor(15);
        return d;
    case 335:
    case 369:
        d = em(P::Valores);
        d.campo = valor(16);
        return d;
    case 337:
        d = em(P::Valores);
        d.campo = valor(17);
        return d;
    case 338:
    case 339:
    case 341:
    case 346:
    case 348:
        d = em(P::Valores);
        d.campo = valor(18);
        return d;
    case 340:
    case 342:
    case 345:
    case 347:
    case 364:
    case 365:
    case 367:
        d = em(P::Valores);
        d.campo = valor(20);
        return d;
    case 349:
    case 350:
    case 366:
    case 368:
        d = em(P::Valores);
        d.campo = valor(21);
        return d;
    case 351:
        d = em(P::Valores);
        d.campo = valor(39);
        return d;
    case 352:
        d = em(P::Valores);
        d.campo = valor(7);
        return d;
    case 353: return em(P::Valores, "btnAnexo1", 1);
    case 354: return em(P::Valores, "btnAnexo2", 2);
    case 360: return em(P::EC87, "edtValorEC4");
    case 362:
    case 363: return em(P::Identificacao, "chkEC87");
    default: break;
    }
    return em(P::Identificacao); // the period, state and registration shown above the pages
}

} // namespace kemst
