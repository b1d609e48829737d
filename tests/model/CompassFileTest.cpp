// Compass data: the written file read by cavern and by this program's own reader.
