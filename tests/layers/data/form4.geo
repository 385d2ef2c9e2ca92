[version 4 project]
created=2009

[Project]
type=old

[map 1]
centre x=450000
centre y=120000
scale=10000
layers=2

[layer 1]
name=Base
file type=dra
directory=<root>
files=1
file 1=base.dra
opacity=60
grey scale=yes

[layer 2]
name=Sites
drop out=25000
file type=dra
directory=<root>
files=1
file 1=sites.dra
hitable=yes

[styles]
10003.name=lane
10003.line.width=0.4

