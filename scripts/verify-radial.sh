#!/usr/bin/env bash
# The convergence study of the radial fracture from a point injection: the viscosity-dominated
# set-up of the flow tests (kernel/tests/data/radialviscosity.xml) at several resolutions, as it
# is (sigma3 10 MPa) and under lower values of sigma3, and the toughness-dominated one
# (radialtoughness.xml) at two, each run by the study program (build/bin/fraxo_radial_study) in
# parallel.  Writes under docs/verification/ (or FRAXO_VERIFY_OUT) a markdown table, radius
# against time, fitted exponent, prefactor against both penny-shaped solutions, fluid lag,
# volume balance and what the runs' profiles show of the fluid against the springs' opening,
# and a PNG plot (gnuplot).
#
#   scripts/verify-radial.sh                  # the set of the committed table, written over it
#   FRAXO_VERIFY_VISCOSITY="20" FRAXO_VERIFY_LOWSTRESS= FRAXO_VERIFY_TOUGHNESS= \
#     FRAXO_VERIFY_OUT=build/verify-small scripts/verify-radial.sh    # one run, beside the build
#
# FRAXO_VERIFY_VISCOSITY, FRAXO_VERIFY_LOWSTRESS and FRAXO_VERIFY_TOUGHNESS list the resolutions
# (cm; empty: none of that set);
# FRAXO_VERIFY_LOWSTRESS_SIGMA3 the values of sigma3 (MPa) of the low-stress set-ups (default
# "2 1 0.5"); FRAXO_VERIFY_THREADS the threads of each run ("cm:threads" pairs, default 1, 2 at
# 10 cm and finer); FRAXO_VERIFY_RUNS the folder of the runs' outputs (default
# build/verify-radial); FRAXO_VERIFY_TABLE_ONLY=1 makes the table and plot from the runs already
# in that folder.  It takes a while: a run at 10 cm takes about 5 minutes (the runs go at once).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

program="$FRAXO_BUILD_DIR/bin/fraxo_radial_study"
data="$FRAXO_ROOT/kernel/tests/data"
runs="${FRAXO_VERIFY_RUNS:-$FRAXO_BUILD_DIR/verify-radial}"
out="${FRAXO_VERIFY_OUT:-$FRAXO_ROOT/docs/verification}"
# A list given empty runs none of its set-ups; one not given runs the committed table's.
viscosity="${FRAXO_VERIFY_VISCOSITY-20 15 10}"
lowstress="${FRAXO_VERIFY_LOWSTRESS-20 15 10}"
lowsigma3="${FRAXO_VERIFY_LOWSTRESS_SIGMA3-2 1 0.5}"
toughness="${FRAXO_VERIFY_TOUGHNESS-20 15}"

if [ ! -x "$program" ]; then
  echo "The study program is not built: run scripts/build.sh first." >&2
  exit 2
fi
if ! command -v gnuplot > /dev/null; then
  echo "gnuplot is not installed (scripts/install-deps.sh installs gnuplot-nox)." >&2
  exit 2
fi
for r in $viscosity $lowstress $toughness; do
  if ! [[ "$r" =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
    echo "A resolution is a number of centimetres: '$r'" >&2
    exit 2
  fi
done
for s3 in $lowsigma3; do
  if ! [[ "$s3" =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
    echo "A value of sigma3 is a number of MPa: '$s3'" >&2
    exit 2
  fi
done
# The set-ups in the order of the table: the viscosity-dominated one as it is, under each low
# sigma3, then the toughness-dominated one.
regimes="viscosity"
for s3 in $lowsigma3; do regimes="$regimes sigma3-$s3"; done
regimes="$regimes toughness"
mkdir -p "$runs" "$out"
# Absolute, as gnuplot runs in the runs' folder.
runs=$(cd "$runs" && pwd)
out=$(cd "$out" && pwd)

threads_of() {
  local r="$1" pair
  for pair in ${FRAXO_VERIFY_THREADS:-}; do
    if [ "${pair%%:*}" = "$r" ]; then echo "${pair##*:}"; return; fi
  done
  awk -v r="$r" 'BEGIN { print (r + 0 <= 10 ? 2 : 1) }'
}

# regime dataset resolution spans span [edits]
start_run() {
  local regime="$1" dataset="$2" r="$3" spans="$4" span="$5" threads
  shift 5
  threads=$(threads_of "$r")
  rm -f "$runs/$regime-$r".{csv,log,time,status,prof}
  echo "starting $regime at $r cm on $threads thread(s)"
  ( /usr/bin/time -f "%e" -o "$runs/$regime-$r.time" \
      "$program" --profile="$runs/$regime-$r.prof" "$data/$dataset" "$r" "$spans" "$span" "$threads" "$@" \
      > "$runs/$regime-$r.csv" \
      2> "$runs/$regime-$r.log"; echo $? > "$runs/$regime-$r.status" ) &
}

if [ "${FRAXO_VERIFY_TABLE_ONLY:-0}" != 1 ]; then
  for r in $viscosity; do start_run viscosity radialviscosity.xml "$r" 30 5e-4; done
  # The same with sigma3 (east) at a low value in place of 10 MPa.
  for s3 in $lowsigma3; do
    for r in $lowstress; do start_run "sigma3-$s3" radialviscosity.xml "$r" 30 5e-4 "magnitude#3=$s3"; done
  done
  for r in $toughness; do start_run toughness radialtoughness.xml "$r" 20 5e-4; done
  wait
fi

failed=0
list_of() {
  case "$1" in
    viscosity) echo "$viscosity" ;;
    sigma3-*) echo "$lowstress" ;;
    *) echo "$toughness" ;;
  esac
}
for regime in $regimes; do
  for r in $(list_of "$regime"); do
    if [ "$(cat "$runs/$regime-$r.status" 2>/dev/null)" != 0 ]; then
      echo "run $regime at $r cm did not finish: see $runs/$regime-$r.log" >&2
      failed=1
    fi
  done
done

# The solutions of the penny-shaped fracture (plane-strain modulus E' = E / (1 - nu^2) with
# E = 20 GPa, nu = 0.25; water, mu = 1 mPa s): viscosity-dominated R = 0.6955 (E' q^3 t^4 /
# mu')^(1/9), toughness-dominated R = 0.8546 (E' q t / K')^(2/5), K' = sqrt(32 / pi) K_Ic.
# Each run is fitted from twice the flaw's radius (0.4 m) on, up to the end of the pumping.
table="$out/radial-growth.md"
{
  echo "# Radial fracture from a point injection: growth against resolution"
  echo
  echo "Made by \`scripts/verify-radial.sh\` from the runs of the study program on the flow tests'"
  echo "datasets (3 m and 4 m granite boxes, 0.4 m starter flaw normal to sigma3; *sigma3-x*: the"
  echo "viscosity-dominated set-up under sigma3 = x MPa in place of 10). Fitted from an"
  echo "equivalent radius of 0.4 m on to the end of the pumping. *R/R_m*, *R/R_k*: the geometric mean of the radius over the"
  echo "viscosity- and the toughness-dominated solution over the fitted samples; *K_app*: the"
  echo "toughness for which the toughness-dominated solution at exponent 2/5 has the run's prefactor;"
  echo "*K_m (K_app)*: the dimensionless toughness taken with the rule's apparent toughness, over the"
  echo "fitted samples; *lag*: 1 - (reach of the crack joints that hold fluid) / (reach of the crack joints), at the"
  echo "end; *off the plane*: the share of the crack joints that lie off the flaw's plane (more than half"
  echo "a resolution from it), at the end; the front's pressures are the mean over the crack joints within a"
  echo "resolution of the reach; *front aperture / opening*: their mean fluid aperture over their"
  echo "springs' mean opening; *opening / fluid*: the crack joints' facet areas times their springs'"
  echo "openings over the fluid their joints hold, at the end; *network / cubic law*: the flow out"
  echo "through a cylinder about the injection over 2 pi r w^3 / (12 mu) |dp/dr|, with w^3 the mean"
  echo "cube of the springs' openings and dp/dr from the mean pressures of rings of half a resolution,"
  echo "the median over the rings from 0.3 to 0.9 of the radius, at the end;"
  echo "*balance*: (fluid in the network - fluid delivered) / delivered, at the end; *lost paths*:"
  echo "the volume the pressure update moved on its three rarer paths, over the delivered volume."
  echo
  echo "| regime | h (cm) | facets per radius at end | samples | exponent ± s.e. (later half) | solution's | R/R_m | R/R_k | S (MPa) | K_app (MPa m^0.5) | 1.7 (sigma3 + S) sqrt(pi h / 2) | K_m | K_m (K_app) | R at end (m) | off the plane | lag | front net pressure (MPa) | injection to front (MPa) | front aperture / opening | opening / fluid | network / cubic law | balance | lost paths | run (s) |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
} > "$table"

# What the run's profile file shows at the sample of time t of a fracture of radius r: the
# crack joints' opened volume over their fluid, and the network's flow against the cubic law.
profile_figures() {
  local prof="$1" t="$2" r="$3"
  [ -s "$prof" ] || { echo " | "; return; }
  awk -F, -v t="$t" -v radius="$r" '
    $1 == "S" && $2 == t { volume = $3 > 0 ? $4 / $3 : 0 }
    $1 == "B" && $2 == t { n++; ri[n] = $3; ro[n] = $4; c[n] = $5; p[n] = $6; w3[n] = $9; q[n] = $11 }
    END {
      m = 0
      for (k = 1; k < n; k++) {
        if (c[k] < 2 || c[k + 1] < 2 || ro[k] < 0.3 * radius || ro[k] > 0.9 * radius) continue
        slope = (p[k + 1] - p[k]) / (ro[k] - ri[k]); cube = 0.5 * (w3[k] + w3[k + 1])
        if (slope >= 0 || q[k] <= 0 || cube <= 0) continue
        m++; v[m] = q[k] / (2 * 3.141592653589793 * ro[k] * -slope) * 12 * 0.001 / cube
      }
      for (i = 2; i <= m; i++) { x = v[i]; j = i - 1; while (j > 0 && v[j] > x) { v[j + 1] = v[j]; j-- } v[j + 1] = x }
      median = ""
      if (m % 2 == 1) median = sprintf("%.2f", v[(m + 1) / 2])
      else if (m > 0) median = sprintf("%.2f", 0.5 * (v[m / 2] + v[m / 2 + 1]))
      opened = ""
      if (volume > 0) opened = sprintf("%.2f", volume)
      printf "%s | %s", opened, median
    }' "$prof"
}

plotdata="$runs/plot.dat"
: > "$plotdata"
for regime in $regimes; do
  for r in $(list_of "$regime"); do
    csv="$runs/$regime-$r.csv"
    [ -s "$csv" ] || continue
    seconds=$(cat "$runs/$regime-$r.time" 2>/dev/null | tail -n 1)
    if [ "$(cat "$runs/$regime-$r.status" 2>/dev/null)" != 0 ]; then seconds="did not finish"; fi
    # The last sample of the pumping, for the profile's figures.
    last=$(awk -F, '/^[0-9]/ && $7 != 0 { t = $1; r = $2 } END { print t, r }' "$csv")
    read -r last_time last_radius <<<"$last"
    figures=$(profile_figures "$runs/$regime-$r.prof" "$last_time" "$last_radius")
    awk -F, -v regime="$regime" -v h="$r" -v seconds="${seconds:-?}" -v plot="$plotdata" -v figures="$figures" '
      function rm(t) { return 0.6955 * exp(log(ep * q * q * q * t * t * t * t / (12 * mu)) / 9) }
      function rk(t) { return 0.8546 * exp(0.4 * log(ep * q * t / kp)) }
      function km(t) { return kp * exp((2 * log(t) - 5 * log(12 * mu) - 3 * log(q) - 13 * log(ep)) / 18) }
      BEGIN {
        ep = 2.0e10 / (1 - 0.25 * 0.25); mu = 0.001
        if (regime == "viscosity") { q = 0.05; kic = 1.0e6; tensile = 5e6; sigma3 = 10e6; exponent = 4 / 9 }
        else if (regime ~ /^sigma3-/) {
          q = 0.05; kic = 1.0e6; tensile = 5e6; sigma3 = substr(regime, 8) * 1e6; exponent = 4 / 9
        }
        else { q = 0.2; kic = 2.0e7; tensile = 1e8; sigma3 = 1e6; exponent = 0.4 }
        # The facets strength at the resolution and the apparent toughness it gives a fracture
        # a few facets in radius, 1.7 (sigma3 + S) sqrt(pi h / 2).
        hm = h / 100; strength = kic / (2.25 * sqrt(hm)); if (strength > tensile) strength = tensile
        predicted = 1.7 * (sigma3 + strength) * sqrt(3.141592653589793 * hm / 2)
        kp = sqrt(32 / 3.141592653589793) * kic
        n = 0
      }
      /^#/ || /^t_s/ { next }
      # A sample after the pumping stopped (no joint takes an injection) is left out.
      $7 == 0 { next }
      {
        t = $1; r = $2
        printf "%s %s %g %g %g %g\n", regime, h, t, r, rm(t), rk(t) >> plot
        last_t = t; last_r = r; reach = $3; wet = $4; front = $8; delivered = $12; found = $13
        inplane = $5; offplane = $6; injection = $7; frontaperture = $9; frontopening = $10
        lost = $14 + $15 + $16
        if (n == 0 && r < 0.4) next
        if (n == 0) km0 = km(t)
        x = log(t); y = log(r); n++; sx += x; sy += y; sxx += x * x; sxy += x * y; xs[n] = x; ys[n] = y
        lm += log(r / rm(t)); lk += log(r / rk(t)); l4 += y - 0.4 * x
      }
      END {
        if (n < 2) { printf "| %s | %s | | %d | | | | | | | | | | | | | | | | | | | | %s |\n", regime, h, n, seconds; exit }
        b = (n * sxy - sx * sy) / (n * sxx - sx * sx)
        # The standard error of the fitted exponent from the scatter about the line (the samples
        # are not independent: a front that moves facet by facet makes it an underestimate).
        se = 0
        if (n > 2) {
          a0 = (sy - b * sx) / n; ss = 0
          for (i = 1; i <= n; i++) ss += (ys[i] - a0 - b * xs[i]) ^ 2
          se = sqrt(ss / (n - 2) / (sxx - sx * sx / n))
        }
        # The exponent of the later half of the fitted samples alone.
        m = 0; lx = 0; ly = 0; lxx = 0; lxy = 0
        for (i = int(n / 2) + 1; i <= n; i++) { m++; lx += xs[i]; ly += ys[i]; lxx += xs[i] * xs[i]; lxy += xs[i] * ys[i] }
        late = m >= 2 ? (m * lxy - lx * ly) / (m * lxx - lx * lx) : b
        a4 = exp(l4 / n)
        # R = 0.8546 (E q t / Kp)^0.4 = a4 t^0.4, so Kp = E q (0.8546 / a4)^2.5.
        kapp = ep * q * exp(2.5 * log(0.8546 / a4)) / sqrt(32 / 3.141592653589793)
        lag = reach > 0 ? 1 - wet / reach : 0
        ratio = frontopening > 0 ? sprintf("%.1f", frontaperture / frontopening) : ""
        printf "| %s | %s | %.1f | %d | %.3f ± %.3f (%.3f) | %.3f | %.3f | %.3f | %.2f | %.2f | %.2f | %.2f to %.2f | %.2f to %.2f | %.3f | %.0f %% | %.1f %% | %.2f | %.2f | %s | %s | %+.2f %% | %.2f %% | %s |\n",
          regime, h, last_r / (h / 100), n, b, se, late, exponent, exp(lm / n), exp(lk / n), strength / 1e6, kapp / 1e6, predicted / 1e6, km0, km(last_t),
          km0 * predicted / kic, km(last_t) * predicted / kic,
          last_r, 100 * offplane / (inplane + offplane), 100 * lag, (front - sigma3) / 1e6, (injection - front) / 1e6, ratio, figures,
          100 * (found - delivered) / delivered, 100 * lost / delivered, seconds
      }' "$csv" >> "$table"
  done
done

{
  echo
  echo "Breakdown of the starter flaw (first crack joint) and the run's own comment lines:"
  echo
  for regime in $regimes; do for r in $(list_of "$regime"); do
    f="$runs/$regime-$r.csv"
    [ -s "$f" ] || continue
    # The flaw's compliance: the fluid delivered from the first sample to the breakdown over the
    # rise of the injection pressure to its highest, against 16 a^3 / (3 E') of a penny-shaped crack of the
    # flaw's radius a = 0.2 m in the plane-strain modulus E' = 21.3 GPa.
    compliance=$(awk -F, '/^# breakdown/ { split($0, w, " "); pb = w[12]; vb = w[14]; early = first == "" }
      /^[0-9]/ && first == "" { first = $0; p0 = $7; v0 = $12 }
      END { if (early) printf "the flaw broke before the first sample"; else if (pb > p0) printf "flaw compliance %.3g m3/Pa (penny-shaped crack of 0.2 m: %.3g)", (vb - v0) / (pb - p0), 16 * 0.008 / (3 * 2.0e10 / 0.9375) }' "$f")
    echo "- $(basename "$f" .csv): $(grep '^# breakdown' "$f" | sed 's/^# //'); $compliance; $(grep '^# joints' "$f" | sed 's/^# //')"
  done; done
} >> "$table"

# One panel of the plot: the runs of a regime, with the solutions named (m the viscosity
# solution, k the toughness solution).  gnuplot runs in the runs' folder, and its filters
# read the plot data there by its bare name: a path with a blank would split in their shell.
panel() {
  local regime="$1" title="$2" solutions="$3" list first
  list=$(list_of "$regime")
  first=$(awk '{print $1}' <<<"$list")
  echo "set title \"$title\""
  echo "files = \"$list\""
  printf 'plot for [r in files] "< awk '"'"'\\$1 == \\"%s\\" \\&\\& \\$2 == \\"" . r . "\\"'"'"' %s" using 3:4 with linespoints title r . " cm"' "$regime" "$(basename "$plotdata")"
  case "$solutions" in *m*)
    printf ', \\\n     "< awk '"'"'\\$1 == \\"%s\\" \\&\\& \\$2 == \\"%s\\"'"'"' %s" using 3:5 with lines lw 2 dt 2 lc black title "viscosity solution t^{4/9}"' "$regime" "$first" "$(basename "$plotdata")" ;;
  esac
  case "$solutions" in *k*)
    printf ', \\\n     "< awk '"'"'\\$1 == \\"%s\\" \\&\\& \\$2 == \\"%s\\"'"'"' %s" using 3:6 with lines lw 2 dt 3 lc rgb "gray40" title "toughness solution (K_{Ic}) t^{2/5}"' "$regime" "$first" "$(basename "$plotdata")" ;;
  esac
  echo
}

plot="$out/radial-growth.png"
{
  echo "set terminal pngcairo size 1800,1200 font \"DejaVu Sans,11\""
  echo "set output \"$plot\""
  echo "set multiplot layout 2,3"
  echo "set logscale xy"
  echo "set grid"
  echo "set key bottom right"
  echo "set xrange [4e-4:2e-2]"
  echo "set yrange [0.15:2]"
  echo "set ytics (0.2, 0.3, 0.4, 0.5, 0.7, 1, 1.5, 2)"
  echo "set xlabel \"time (s)\""
  echo "set ylabel \"equivalent radius (m)\""
  for regime in $regimes; do
    case "$regime" in
      viscosity) panel viscosity "Viscosity-dominated set-up, sigma3 10 MPa (K_m 0.3 to 0.4 nominal)" mk ;;
      sigma3-*) panel "$regime" "The same under sigma3 ${regime#sigma3-} MPa" mk ;;
      *) panel toughness "Toughness-dominated set-up (K_m 4 to 6)" k ;;
    esac
  done
  # The radius over the viscosity solution's of every viscosity-dominated set-up at one
  # resolution (the second low-stress one).
  middle=$(awk '{print $2 == "" ? $1 : $2}' <<<"$lowstress")
  echo "set title \"Radius over the viscosity solution's at $middle cm\""
  echo "unset logscale y"
  echo "set yrange [0.5:1.5]"
  echo "set ytics auto"
  echo "set ylabel \"R / R_m\""
  echo "setups = \"${regimes% toughness}\""
  printf 'plot for [g in setups] "< awk '"'"'\\$1 == \\"" . g . "\\" \\&\\& \\$2 == \\"%s\\"'"'"' %s" using 3:($4 / $5) with linespoints title g, 1 with lines lc black notitle\n' "$middle" "$(basename "$plotdata")"
  echo "unset multiplot"
} | (cd "$runs" && gnuplot)

echo "Wrote $table and $plot (runs in $runs)."
exit "$failed"
