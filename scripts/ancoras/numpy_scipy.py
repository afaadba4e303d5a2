#!/usr/bin/python3
"""The anchors of the option-math benchmarks in NumPy/SciPy (a one-off comparison, not part of
the build): the same implied volatilities and the same 300-series map as bench/opcoes_bench.cpp,
written as a NumPy user would (SciPy's brentq for one volatility, a vectorised Newton for a
chain, broadcasting for the profile). Prints the median of repeated timings, in the units of
the benchmark lines. scripts/ancoras.sh runs it beside qor-bench."""
import math
import statistics
import timeit
import warnings

import numpy as np
from scipy.optimize import brentq, newton
from scipy.special import ndtr

SPOT, TAXA, PRAZO = 100.0, 0.1, 0.25


def preco(s, k, r, sigma, t, put):
    v = sigma * np.sqrt(t)
    d1 = (np.log(s / k) + (r + sigma * sigma / 2) * t) / v
    d2 = d1 - v
    call = s * ndtr(d1) - k * np.exp(-r * t) * ndtr(d2)
    return np.where(put, call - s + k * np.exp(-r * t), call)


def preco_escalar(s, k, r, sigma, t):
    v = sigma * math.sqrt(t)
    d1 = (math.log(s / k) + (r + sigma * sigma / 2) * t) / v
    n = lambda x: 0.5 * math.erfc(-x / math.sqrt(2))
    return s * n(d1) - k * math.exp(-r * t) * n(d1 - v)


def mediana(f, n):
    return statistics.median(timeit.repeat(f, number=n, repeat=5)) / n


def main():
    for nome, k in (("no dinheiro", 100.0), ("muito fora do dinheiro", 160.0)):
        alvo = preco_escalar(SPOT, k, TAXA, 0.45, PRAZO)
        resolver = lambda: brentq(lambda s: preco_escalar(SPOT, k, TAXA, s, PRAZO) - alvo, 0.01, 5.0, xtol=1e-12)
        erro = abs(resolver() - 0.45)
        print(f"NumPy_VolatilidadeImplicita/{nome}: {mediana(resolver, 2000) * 1e6:.2f} us (erro_vol {erro:.1e})")

    i = np.arange(150)
    k = SPOT * (0.7 + 0.6 * i / 149)
    m = np.log(k / SPOT)
    sigma = 0.3 + 0.8 * m * m - 0.1 * m
    strikes = np.repeat(k, 2)
    put = np.tile([False, True], 150)
    ms = np.log(strikes / SPOT)
    centro = np.where(put, -0.06, 0.05)
    largura = np.where(put, 0.10, 0.12)
    dispersao = ((2654435761 + (2 * np.repeat(i, 2) + put) * 40503) % 2**32 % 1000).astype(float)
    oi = 10.0 + np.where(put, 9000.0, 6000.0) * np.exp(-(((ms - centro) / largura) ** 2)) + dispersao
    premio = np.maximum(0.01, preco(SPOT, strikes, TAXA, np.repeat(sigma, 2), 30 / 365, put))
    t = (30 * 86400 - 3 * 3600) / 86400 / 365
    sinal = np.where(put, -1.0, 1.0)

    def gamma(s, sig):
        v = sig * np.sqrt(t)
        d1 = (np.log(s / strikes) + (TAXA + sig * sig / 2) * t) / v
        return np.exp(-d1 * d1 / 2) / np.sqrt(2 * np.pi) / (s * v)

    def mapa():
        def f(sig):
            return preco(SPOT, strikes, TAXA, sig, t, put) - premio

        def vega(sig):
            v = sig * np.sqrt(t)
            d1 = (np.log(SPOT / strikes) + (TAXA + sig * sig / 2) * t) / v
            return SPOT * np.exp(-d1 * d1 / 2) / np.sqrt(2 * np.pi) * np.sqrt(t)

        with np.errstate(all="ignore"), warnings.catch_warnings():
            warnings.simplefilter("ignore")
            sig = newton(f, np.full(300, 0.3), fprime=vega, tol=1e-12, maxiter=100)
        usada = np.isfinite(sig) & (sig > 0.01) & (sig < 5.0)
        s, g = sig[usada], sinal[usada] * oi[usada]
        total = np.sum(gamma(SPOT, sig)[usada] * g) * SPOT * SPOT * 0.01
        precos = np.linspace(0.8 * SPOT, 1.2 * SPOT, 161)[:, None]
        v = s * np.sqrt(t)
        d1 = (np.log(precos / strikes[usada]) + (TAXA + s * s / 2) * t) / v
        perfil = np.sum(np.exp(-d1 * d1 / 2) / np.sqrt(2 * np.pi) / (precos * v) * g * precos * precos * 0.01, axis=1)
        return total, perfil

    print(f"NumPy_Mapa300Series: {mediana(mapa, 50) * 1e3:.3f} ms")


if __name__ == "__main__":
    main()
