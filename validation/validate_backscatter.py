#!/usr/bin/python3
"""Bulk targets against experiment: backscatter coefficient and maximum depth.

Runs electrons at normal incidence into flat bulk C, Al, Si, Cu, Ag and Au at 5, 10,
20 and 30 keV with the default physical models (through the engine's
bulk_backscatter tool), then compares

* the backscatter coefficient eta with two published fits to measurements:
  - H.-J. Hunger and L. Kuechler, phys. stat. sol. (a) 56 (1979) K45:
        eta(E, Z) = E^m C,  E in keV,
        m = 0.1382 - 0.9211 / sqrt(Z),
        C = 0.1904 - 0.2236 ln Z + 0.1292 (ln Z)^2 - 0.01491 (ln Z)^3
    (fitted over about 4..40 keV);
  - W. Reuter, Int. J. Mass Spectrom. Ion Phys. (1972), fit to measured coefficients:
        eta(Z) = -0.0254 + 0.016 Z - 1.86e-4 Z^2 + 8.3e-7 Z^3
    (energy independent, for about 10..50 keV);
* the deepest point any electron reached with the Kanaya-Okayama range
  (K. Kanaya and S. Okayama, J. Phys. D 5 (1972) 43):
        R = 0.0276 A E^1.67 / (Z^0.889 rho) um,  E in keV, A in g/mol, rho in g/cm3.

Prints the table, writes it as CSV and draws eta against Z as a PNG.

    validation/validate_backscatter.py --build build [--electrons 10000]

numpy and matplotlib come from Debian (python3-numpy, python3-matplotlib), hence
the system interpreter /usr/bin/python3.
"""

import argparse
import csv
import math
import os
import subprocess
import sys

TARGETS = ["C", "Al", "Si", "Cu", "Ag", "Au"]
ENERGIES = [5.0, 10.0, 20.0, 30.0]
# Agreement asked of the default models at 10..30 keV.
TOLERANCE = 0.03


def hunger_kuechler(z, energy_kev):
    ln_z = math.log(z)
    m = 0.1382 - 0.9211 / math.sqrt(z)
    c = 0.1904 - 0.2236 * ln_z + 0.1292 * ln_z ** 2 - 0.01491 * ln_z ** 3
    return energy_kev ** m * c


def reuter(z):
    return -0.0254 + 0.016 * z - 1.86e-4 * z ** 2 + 8.3e-7 * z ** 3


def kanaya_okayama_nm(z, a, density, energy_kev):
    return 1000.0 * 0.0276 * a * energy_kev ** 1.67 / (z ** 0.889 * density)


def run_engine(tool, data, electrons, seed):
    command = [tool, "--data", data, "--electrons", str(electrons), "--seed", str(seed),
               "--targets", ",".join(TARGETS), "--energies", ",".join("%g" % e for e in ENERGIES)]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    rows = []
    for record in csv.DictReader(output.splitlines(), delimiter="\t"):
        rows.append({key: (value if key == "formula" else float(value)) for key, value in record.items()})
    return rows


def compare(rows):
    table = []
    for r in rows:
        z, e = r["Z"], r["energy_keV"]
        hk = hunger_kuechler(z, e)
        rt = reuter(z)
        ko = kanaya_okayama_nm(z, r["A"], r["density"], e)
        table.append(dict(r, hk=hk, reuter=rt, d_hk=r["eta"] - hk, d_reuter=r["eta"] - rt, ko=ko,
                          depth_ratio=r["max_depth_nm"] / ko))
    return table


def print_table(table, out):
    header = ("target    Z   E/keV   eta     +-      HK79    d(HK)   Reuter  d(Reu)  "
              "maxdepth/nm  KO/nm    depth/KO  check")
    print(header, file=out)
    print("-" * len(header), file=out)
    for t in table:
        within = abs(t["d_hk"]) <= TOLERANCE and abs(t["d_reuter"]) <= TOLERANCE
        check = ("ok" if within else "OFF") if t["energy_keV"] >= 10.0 else "(5 keV: shown)"
        print("%-7s %3d %6.0f   %.4f  %.4f  %.4f %+.4f  %.4f %+.4f  %10.0f  %8.0f   %.3f    %s"
              % (t["formula"], t["Z"], t["energy_keV"], t["eta"], t["eta_error"], t["hk"], t["d_hk"],
                 t["reuter"], t["d_reuter"], t["max_depth_nm"], t["ko"], t["depth_ratio"], check), file=out)
    high = [t for t in table if t["energy_keV"] >= 10.0]
    low = [t for t in table if t["energy_keV"] < 10.0]
    print("largest |deviation| at 10-30 keV: %.4f (HK79), %.4f (Reuter); at 5 keV: %.4f (HK79), %.4f (Reuter)"
          % (max(abs(t["d_hk"]) for t in high), max(abs(t["d_reuter"]) for t in high),
             max(abs(t["d_hk"]) for t in low), max(abs(t["d_reuter"]) for t in low)), file=out)


def write_csv(table, path):
    keys = ["formula", "Z", "A", "density", "energy_keV", "electrons", "eta", "eta_error", "hk", "d_hk",
            "reuter", "d_reuter", "max_depth_nm", "ko", "depth_ratio"]
    with open(path, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(keys)
        for t in table:
            writer.writerow([t[k] if isinstance(t[k], str) else "%.6g" % t[k] for k in keys])


def plot(table, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np

    zs = np.linspace(4.0, 83.0, 200)
    colours = {5.0: "tab:purple", 10.0: "tab:blue", 20.0: "tab:green", 30.0: "tab:red"}
    fig, ax = plt.subplots(figsize=(7.5, 5.0))
    for e in ENERGIES:
        ax.plot(zs, [hunger_kuechler(z, e) for z in zs], color=colours[e], linewidth=1.0,
                label="Hunger & Kuechler 1979, %g keV" % e)
        points = [t for t in table if t["energy_keV"] == e]
        ax.errorbar([t["Z"] for t in points], [t["eta"] for t in points], yerr=[t["eta_error"] for t in points],
                    fmt="o", color=colours[e], markersize=4, capsize=2, label="simulated, %g keV" % e)
    ax.plot(zs, [reuter(z) for z in zs], "k--", linewidth=1.0, label="Reuter 1972")
    for t in table:
        if t["energy_keV"] == ENERGIES[-1]:
            ax.annotate(t["formula"], (t["Z"], t["eta"]), textcoords="offset points", xytext=(4, -12), fontsize=8)
    ax.set_xlabel("atomic number Z")
    ax.set_ylabel("backscatter coefficient $\\eta$")
    ax.set_title("Backscatter coefficient of bulk targets, default models")
    ax.set_xlim(0, 85)
    ax.set_ylim(0, 0.6)
    ax.grid(alpha=0.3)
    ax.legend(fontsize=7, ncol=2, loc="upper left")
    fig.tight_layout()
    fig.savefig(path, dpi=120)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(here, "..", "build"), help="the build folder")
    parser.add_argument("--electrons", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--output", default=here, help="folder for backscatter.csv and backscatter.png")
    args = parser.parse_args()

    tool = os.path.join(args.build, "tools", "bulk_backscatter")
    data = os.path.join(args.build, "bin")
    if not os.access(tool, os.X_OK):
        sys.exit("no %s: build the project first" % tool)
    rows = run_engine(tool, data, args.electrons, args.seed)
    table = compare(rows)
    print_table(table, sys.stdout)
    write_csv(table, os.path.join(args.output, "backscatter.csv"))
    plot(table, os.path.join(args.output, "backscatter.png"))


if __name__ == "__main__":
    main()
