# Plots census data files: every pair's time over a one-core memcpy of its bytes, sorted.
# gnuplot -e "data='build/census.tsv'; ram='build/census-ram.tsv'; out='docs/census.png'" bench/census.gp
# (ram, the --census-ram file, is optional)
if (!exists("data")) data = 'build/census.tsv'
if (!exists("out")) out = 'docs/census.png'
set terminal pngcairo size 900,500 noenhanced font ",10"
set output out
set title 'Every registered pair on 1920 x 1080: time / one-core memcpy of the same bytes'
set xlabel 'pairs, sorted by ratio'
set ylabel 'ratio (log scale)'
set logscale y
set grid ytics mytics
set key top left
set arrow from graph 0, first 1.5 to graph 1, first 1.5 nohead dt 2 lc rgb '#808080'
set arrow from graph 0, first 4 to graph 1, first 4 nohead dt 2 lc rgb '#808080'
if (exists("ram")) {
  plot '< sort -g -k1 '.data u 0:1 w l lw 2 t 'one core, same frames', \
       '< sort -g -k2 '.data u 0:2 w l lw 2 t 'default bands, same frames', \
       '< sort -g -k1 '.ram u 0:1 w l lw 2 t 'one core, from RAM', \
       '< sort -g -k2 '.ram u 0:2 w l lw 2 t 'default bands, from RAM'
} else {
  plot '< sort -g -k1 '.data u 0:1 w l lw 2 t 'one core', \
       '< sort -g -k2 '.data u 0:2 w l lw 2 t 'default bands'
}
