[Project]
type=Korvane project

[Map]
centre x=300000
centre y=700000
scale=50000
layers=1

[Map-layer 1]
name=Old
file type=dra
directory=<root>
files=1
file 1=base.dra
hit-able=yes
hitable=no
intensity=50
blend=80
grayscale=yes

