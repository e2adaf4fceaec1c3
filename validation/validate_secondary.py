#!/usr/bin/python3
"""Bulk targets against experiment: secondary-electron yield.

Runs electrons at normal incidence into flat bulk C, Al, Si, Cu, Ag and Au at 0.5 to
5 keV with secondary electrons generated (the default ten generations), through the
engine's bulk_secondary tool, with two sets of physical models:

* "monsel": the set the program proposes when secondary electrons are turned on
  (Joy-Luo loss with Lowney's correction, Browning cross sections, Lowney direction
  cosines, ionisation potential model 0);
* "default": the models of a new simulation (tabulated Mott cross sections, Joy-Luo
  loss, Lowney direction cosines).

The material of each target takes the plasmon energy and work function of the
program's secondary-electron table. An electron leaving through the top below 50 eV
counts as a secondary electron, as a scan point counts it. The yield delta is
compared with the measured yields entered by hand in se_yield_experiment.csv (its
last column names the source of every value); where one energy has several
measurements their mean is used and their range shown.

Prints the table, writes it as CSV and draws delta against the primary energy as a
PNG.

    validation/validate_secondary.py --build build [--electrons 2000]

numpy and matplotlib come from Debian (python3-numpy, python3-matplotlib), hence
the system interpreter /usr/bin/python3.
"""

import argparse
import csv
import os
import subprocess
import sys

TARGETS = ["C", "Al", "Si", "Cu", "Ag", "Au"]
ENERGIES = [0.5, 1.0, 2.0, 3.0, 5.0]
MODELS = ["monsel", "default"]
# Energies at which the Monsel set is checked, and the factor asked of it.
CHECKED = [1.0, 2.0, 5.0]
FACTOR = 2.0


def run_engine(tool, data, electrons, seed):
    command = [tool, "--data", data, "--electrons", str(electrons), "--seed", str(seed),
               "--models", ",".join(MODELS), "--targets", ",".join(TARGETS),
               "--energies", ",".join("%g" % e for e in ENERGIES)]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    runs = {}
    for record in csv.DictReader(output.splitlines(), delimiter="\t"):
        key = (record["formula"], float(record["energy_keV"]), record["models"])
        runs[key] = (float(record["delta"]), float(record["delta_error"]), float(record["seconds"]))
    return runs


def read_experiment(path):
    values = {}
    with open(path, newline="") as f:
        for record in csv.DictReader(f):
            values.setdefault((record["element"], float(record["energy_keV"])), []).append(float(record["delta"]))
    return values


def compare(runs, experiment):
    table = []
    for target in TARGETS:
        for e in ENERGIES:
            monsel, monsel_error, _ = runs[(target, e, "monsel")]
            default, default_error, _ = runs[(target, e, "default")]
            measured = experiment.get((target, e), [])
            mean = sum(measured) / len(measured) if measured else None
            table.append(dict(target=target, energy=e, monsel=monsel, monsel_error=monsel_error, default=default,
                              default_error=default_error, experiment=mean,
                              low=min(measured) if measured else None, high=max(measured) if measured else None,
                              ratio=monsel / mean if mean else None))
    return table


def verdict(t):
    if t["ratio"] is None:
        return ""
    if t["energy"] not in CHECKED:
        return "(shown)"
    if t["ratio"] > FACTOR:
        return "HIGH"
    if t["ratio"] < 1.0 / FACTOR:
        return "LOW"
    return "ok"


def print_table(table, out):
    header = "target  E/keV   Monsel   +-      default  +-      experiment (range)     Monsel/exp  check"
    print(header, file=out)
    print("-" * len(header), file=out)
    for t in table:
        if t["experiment"] is None:
            measured = "-"
        elif t["low"] == t["high"]:
            measured = "%.3f" % t["experiment"]
        else:
            measured = "%.3f (%.2f-%.2f)" % (t["experiment"], t["low"], t["high"])
        ratio = "%.2f" % t["ratio"] if t["ratio"] is not None else "-"
        print("%-6s %5.1f   %.3f   %.3f   %.3f    %.3f   %-22s %-10s  %s"
              % (t["target"], t["energy"], t["monsel"], t["monsel_error"], t["default"], t["default_error"],
                 measured, ratio, verdict(t)), file=out)
    checked = [t for t in table if t["ratio"] is not None and t["energy"] in CHECKED]
    within = sum(1 for t in checked if verdict(t) == "ok")
    print("Monsel set within a factor %g of experiment at %s keV: %d of %d"
          % (FACTOR, ", ".join("%g" % e for e in CHECKED), within, len(checked)), file=out)


def write_csv(table, path):
    keys = ["target", "energy", "monsel", "monsel_error", "default", "default_error", "experiment", "low", "high",
            "ratio"]
    with open(path, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(keys)
        for t in table:
            writer.writerow([t[k] if isinstance(t[k], str) else ("" if t[k] is None else "%.6g" % t[k])
                             for k in keys])


def plot(table, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(2, 3, figsize=(10.0, 6.5), sharex=True)
    for ax, target in zip(axes.flat, TARGETS):
        rows = [t for t in table if t["target"] == target]
        es = [t["energy"] for t in rows]
        ax.errorbar(es, [t["monsel"] for t in rows], yerr=[t["monsel_error"] for t in rows], fmt="o-",
                    color="tab:blue", markersize=4, capsize=2, label="simulated, Monsel set")
        ax.errorbar(es, [t["default"] for t in rows], yerr=[t["default_error"] for t in rows], fmt="s--",
                    color="tab:grey", markersize=3, capsize=2, label="simulated, default models")
        measured = [t for t in rows if t["experiment"] is not None]
        ax.errorbar([t["energy"] for t in measured], [t["experiment"] for t in measured],
                    yerr=[[t["experiment"] - t["low"] for t in measured], [t["high"] - t["experiment"] for t in measured]],
                    fmt="D", color="tab:red", markerfacecolor="none", markersize=6, capsize=3, label="experiment")
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_ylim(0.01, 5.0)
        ax.set_xticks(ENERGIES)
        ax.set_xticklabels(["%g" % e for e in ENERGIES])
        ax.minorticks_off()
        ax.set_title(target)
        ax.grid(alpha=0.3, which="both")
    for ax in axes[1]:
        ax.set_xlabel("primary energy (keV)")
    for ax in axes[:, 0]:
        ax.set_ylabel("secondary-electron yield $\\delta$")
    axes[0, 0].legend(fontsize=7, loc="lower left")
    fig.suptitle("Secondary-electron yield of bulk targets")
    fig.tight_layout()
    fig.savefig(path, dpi=110)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(here, "..", "build"), help="the build folder")
    parser.add_argument("--electrons", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--output", default=here, help="folder for secondary.csv and secondary.png")
    args = parser.parse_args()

    tool = os.path.join(args.build, "tools", "bulk_secondary")
    data = os.path.join(args.build, "bin")
    if not os.access(tool, os.X_OK):
        sys.exit("no %s: build the project first" % tool)
    table = compare(run_engine(tool, data, args.electrons, args.seed),
                    read_experiment(os.path.join(here, "se_yield_experiment.csv")))
    print_table(table, sys.stdout)
    write_csv(table, os.path.join(args.output, "secondary.csv"))
    plot(table, os.path.join(args.output, "secondary.png"))


if __name__ == "__main__":
    main()
