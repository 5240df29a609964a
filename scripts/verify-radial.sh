#!/usr/bin/env bash
# The convergence study of the radial fracture from a point injection: the viscosity-dominated
# set-up of the flow tests (kernel/tests/data/radialviscosity.xml) at several resolutions and
# the toughness-dominated one (radialtoughness.xml) at two, each run by the study program
# (build/bin/fraxo_radial_study) in parallel.  Writes under docs/verification/ (or
# FRAXO_VERIFY_OUT) a markdown table, radius against time, fitted exponent, prefactor against
# both penny-shaped solutions, fluid lag and volume balance, and a PNG plot (gnuplot).
#
#   scripts/verify-radial.sh                  # the set of the committed table
#   FRAXO_VERIFY_VISCOSITY="20 15" FRAXO_VERIFY_TOUGHNESS="20" scripts/verify-radial.sh
#
# FRAXO_VERIFY_VISCOSITY and FRAXO_VERIFY_TOUGHNESS list the resolutions (cm);
# FRAXO_VERIFY_THREADS the threads of each run ("cm:threads" pairs, default 1, 2 at 10 cm and
# finer); FRAXO_VERIFY_RUNS the folder of the runs' outputs (default build/verify-radial).
# It takes long: at 10 cm the viscosity-dominated run alone takes some 20 to 30 minutes.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

program="$FRAXO_BUILD_DIR/bin/fraxo_radial_study"
data="$FRAXO_ROOT/kernel/tests/data"
runs="${FRAXO_VERIFY_RUNS:-$FRAXO_BUILD_DIR/verify-radial}"
out="${FRAXO_VERIFY_OUT:-$FRAXO_ROOT/docs/verification}"
viscosity="${FRAXO_VERIFY_VISCOSITY:-20 15 10}"
toughness="${FRAXO_VERIFY_TOUGHNESS:-20 15}"

if [ ! -x "$program" ]; then
  echo "The study program is not built: run scripts/build.sh first." >&2
  exit 2
fi
if ! command -v gnuplot > /dev/null; then
  echo "gnuplot is not installed (scripts/install-deps.sh installs gnuplot-nox)." >&2
  exit 2
fi
for r in $viscosity $toughness; do
  if ! [[ "$r" =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
    echo "A resolution is a number of centimetres: '$r'" >&2
    exit 2
  fi
done
mkdir -p "$runs" "$out"

threads_of() {
  local r="$1" pair
  for pair in ${FRAXO_VERIFY_THREADS:-}; do
    if [ "${pair%%:*}" = "$r" ]; then echo "${pair##*:}"; return; fi
  done
  awk -v r="$r" 'BEGIN { print (r + 0 <= 10 ? 2 : 1) }'
}

# regime dataset resolution spans span
start_run() {
  local regime="$1" dataset="$2" r="$3" spans="$4" span="$5" threads
  threads=$(threads_of "$r")
  echo "starting $regime at $r cm on $threads thread(s)"
  ( /usr/bin/time -f "%e" -o "$runs/$regime-$r.time" \
      "$program" "$data/$dataset" "$r" "$spans" "$span" "$threads" > "$runs/$regime-$r.csv" \
      2> "$runs/$regime-$r.log"; echo $? > "$runs/$regime-$r.status" ) &
}

for r in $viscosity; do start_run viscosity radialviscosity.xml "$r" 30 5e-4; done
for r in $toughness; do start_run toughness radialtoughness.xml "$r" 20 5e-4; done
wait

failed=0
for f in "$runs"/*.status; do
  if [ "$(cat "$f")" != 0 ]; then
    echo "run ${f%.status} failed: see ${f%.status}.log" >&2
    failed=1
  fi
done

# The solutions of the penny-shaped fracture (plane-strain modulus E' = E / (1 - nu^2) with
# E = 20 GPa, nu = 0.25; water, mu = 1 mPa s): viscosity-dominated R = 0.6955 (E' q^3 t^4 /
# mu')^(1/9), toughness-dominated R = 0.8546 (E' q t / K')^(2/5), K' = sqrt(32 / pi) K_Ic.
# Each run is fitted from twice the flaw's radius (0.4 m) on.
table="$out/radial-growth.md"
{
  echo "# Radial fracture from a point injection: growth against resolution"
  echo
  echo "Made by \`scripts/verify-radial.sh\` from the runs of the study program on the flow tests'"
  echo "datasets (3 m and 4 m granite boxes, 0.4 m starter flaw normal to sigma3). Fitted from an"
  echo "equivalent radius of 0.4 m on. *R/R_m*, *R/R_k*: the geometric mean of the radius over the"
  echo "viscosity- and the toughness-dominated solution over the fitted samples; *K_app*: the"
  echo "toughness for which the toughness-dominated solution at exponent 2/5 has the run's prefactor;"
  echo "*lag*: 1 - (reach of the crack joints that hold fluid) / (reach of the crack joints), at the"
  echo "end; *balance*: (fluid in the network - fluid delivered) / delivered, at the end; *lost paths*:"
  echo "the volume the pressure update moved on its three rarer paths, over the delivered volume."
  echo
  echo "| regime | h (cm) | facets per radius at end | samples | exponent | solution's | R/R_m | R/R_k | K_app (MPa m^0.5) | K_m | R at end (m) | lag | front net pressure (MPa) | balance | lost paths | run (s) |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
} > "$table"

plotdata="$runs/plot.dat"
: > "$plotdata"
for regime in viscosity toughness; do
  if [ "$regime" = viscosity ]; then list="$viscosity"; else list="$toughness"; fi
  for r in $list; do
    csv="$runs/$regime-$r.csv"
    [ -s "$csv" ] || continue
    seconds=$(cat "$runs/$regime-$r.time" 2>/dev/null | tail -n 1)
    awk -F, -v regime="$regime" -v h="$r" -v seconds="${seconds:-?}" -v plot="$plotdata" '
      function rm(t) { return 0.6955 * exp(log(ep * q * q * q * t * t * t * t / (12 * mu)) / 9) }
      function rk(t) { return 0.8546 * exp(0.4 * log(ep * q * t / kp)) }
      function km(t) { return kp * exp((2 * log(t) - 5 * log(12 * mu) - 3 * log(q) - 13 * log(ep)) / 18) }
      BEGIN {
        ep = 2.0e10 / (1 - 0.25 * 0.25); mu = 0.001
        if (regime == "viscosity") { q = 0.05; kic = 1.0e6; sigma3 = 10e6; exponent = 4 / 9 }
        else { q = 0.2; kic = 2.0e7; sigma3 = 1e6; exponent = 0.4 }
        kp = sqrt(32 / 3.141592653589793) * kic
        n = 0
      }
      /^#/ || /^t_s/ { next }
      {
        t = $1; r = $2
        printf "%s %s %g %g %g %g\n", regime, h, t, r, rm(t), rk(t) >> plot
        last_t = t; last_r = r; reach = $3; wet = $4; front = $8; delivered = $12; found = $13
        lost = $14 + $15 + $16
        if (n == 0 && r < 0.4) next
        if (n == 0) km0 = km(t)
        x = log(t); y = log(r); n++; sx += x; sy += y; sxx += x * x; sxy += x * y
        lm += log(r / rm(t)); lk += log(r / rk(t)); l4 += y - 0.4 * x
      }
      END {
        if (n < 2) { printf "| %s | %s | | %d | | | | | | | | | | | | %s |\n", regime, h, n, seconds; exit }
        b = (n * sxy - sx * sy) / (n * sxx - sx * sx)
        a4 = exp(l4 / n)
        # R = 0.8546 (E q t / K')^0.4 = a4 t^0.4: K' = E q (0.8546 / a4)^2.5.
        kapp = ep * q * exp(2.5 * log(0.8546 / a4)) / sqrt(32 / 3.141592653589793)
        lag = reach > 0 ? 1 - wet / reach : 0
        printf "| %s | %s | %.1f | %d | %.3f | %.3f | %.3f | %.3f | %.2f | %.2f to %.2f | %.3f | %.1f %% | %.2f | %+.2f %% | %.2f %% | %s |\n",
          regime, h, last_r / (h / 100), n, b, exponent, exp(lm / n), exp(lk / n), kapp / 1e6, km0, km(last_t),
          last_r, 100 * lag, (front - sigma3) / 1e6, 100 * (found - delivered) / delivered, 100 * lost / delivered, seconds
      }' "$csv" >> "$table"
  done
done

{
  echo
  echo "Breakdown of the starter flaw (first crack joint) and the run's own comment lines:"
  echo
  for f in "$runs"/*.csv; do
    [ -s "$f" ] || continue
    echo "- $(basename "$f" .csv): $(grep '^# breakdown' "$f" | sed 's/^# //')"
  done
} >> "$table"

plot="$out/radial-growth.png"
gnuplot <<EOF
set terminal pngcairo size 1400,600 font "DejaVu Sans,11"
set output "$plot"
set multiplot layout 1,2
set logscale xy
set grid
set key top left
set xlabel "time (s)"
set ylabel "equivalent radius (m)"
set title "Viscosity-dominated set-up (K_m 0.3 to 0.4 nominal)"
files = "$(for r in $viscosity; do printf '%s ' "$r"; done)"
plot for [r in files] "< awk '\$1 == \"viscosity\" && \$2 == \"" . r . "\"' $plotdata" using 3:4 with linespoints title r . " cm", \
     "< awk '\$1 == \"viscosity\" && \$2 == \"$(echo $viscosity | awk '{print $1}')\"' $plotdata" using 3:5 with lines lw 2 dt 2 lc black title "viscosity solution t^{4/9}", \
     "" using 3:6 with lines lw 2 dt 3 lc rgb "gray40" title "toughness solution t^{2/5}"
set title "Toughness-dominated set-up (K_m 4 to 6)"
files = "$(for r in $toughness; do printf '%s ' "$r"; done)"
plot for [r in files] "< awk '\$1 == \"toughness\" && \$2 == \"" . r . "\"' $plotdata" using 3:4 with linespoints title r . " cm", \
     "< awk '\$1 == \"toughness\" && \$2 == \"$(echo $toughness | awk '{print $1}')\"' $plotdata" using 3:6 with lines lw 2 dt 3 lc rgb "gray40" title "toughness solution t^{2/5}"
unset multiplot
EOF

echo "Wrote $table and $plot (runs in $runs)."
exit "$failed"
