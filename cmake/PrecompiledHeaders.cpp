// Holds the precompiled Qt and plot headers that the libraries and tests share.
