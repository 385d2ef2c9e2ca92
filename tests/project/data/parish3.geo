[Project]
type=Korvane project
pin=3001
title=Old parish
tool=PanTool

[Map]
projection=Great Britain National Grid
centre x=300000
centre y=700000
metres per pixel=2
pixels per mm=3
layers=1

[Map-layer 1]
name=Old
file type=dra
directory=<root>
files=1
file 1=base.dra

[copyright messages]
2=Crown copyright

[Navigate]
gazetteers=2
gazetteer 1=<root>places.dra
gazetteer 2=<root>missing.dra

[shortcuts]
Next=open,<root>sub\next.geo
