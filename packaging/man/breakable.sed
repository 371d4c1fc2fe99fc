# Typesetting rules for the generated pages. A long comma-separated list (a CSV header in a
# program's help) may break after any comma, and lines are set ragged right so that such a break
# never leaves a line that cannot be spread to the margin.
/^\.TH /a .ad l
/^\./!s/,\([^ ]\)/,\\:\1/g
