# Writes Natural Earth's 1:110m countries, as Debian's r-cran-rnaturalearthdata
# holds them, as plain text for kv_make_llworld:
#
#   Rscript tools/llworld/countries110.R <output.txt>
#
# Needs only plain R and the packages r-cran-rnaturalearthdata brings (sp).
# Lines, tab-separated, in the data set's own order:
#   C <name> <ISO 3166 alpha-2 code, empty where the data set has none>
#   R <0 outer ring | 1 hole> <number of points>
#   <longitude> <latitude>          (one line a point, 17 significant digits)
# A country's rings come largest first (sp's plot order), so the main land of
# each country is its first part.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 1) stop("usage: Rscript countries110.R <output.txt>")
suppressMessages(library(sp))
data("countries110", package = "rnaturalearthdata", envir = environment())
d <- countries110@data
iso <- as.character(d$iso_a2)
iso[is.na(iso) | iso == "-99"] <- ""
name <- enc2utf8(as.character(d$name))
out <- file(args[1], open = "w", encoding = "UTF-8")
cat("# Natural Earth 1:110m countries (public domain), from rnaturalearthdata ",
    as.character(packageVersion("rnaturalearthdata")), "\n", sep = "", file = out)
for (i in seq_along(countries110@polygons)) {
  cat("C\t", name[i], "\t", iso[i], "\n", sep = "", file = out)
  p <- countries110@polygons[[i]]
  for (k in p@plotOrder) {
    ring <- p@Polygons[[k]]
    xy <- ring@coords
    cat("R\t", as.integer(ring@hole), "\t", nrow(xy), "\n", sep = "", file = out)
    cat(sprintf("%.17g\t%.17g", xy[, 1], xy[, 2]), sep = "\n", file = out)
  }
}
close(out)
